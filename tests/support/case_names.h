// case_names.h - readable names for the cases of parameterised tests.
#pragma once

#include <string>

// A test name made of a case's text: letters and digits kept, operators
// and brackets spelled as words ("y = -x^2;" -> "y_eq_minus_x_pow_2"),
// everything else a separator; at most 80 characters.
std::string case_name(const std::string& text);
