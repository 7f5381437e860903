// input_diagnostic.cpp - the wording of the engine's input-check failures.
#include "report/input_diagnostic.h"

#include "base/messages.h"
#include "platform/number_format.h"

// Words a rejected engine input as one line for the screen: bad problem sizes take precedence and
// are shown alone, otherwise the offending option is given with its value and allowed range.
std::string input_diagnostic_text(const InputDiagnostic& diagnostic) {
  if (diagnostic.badSizes) {
    return format_text("\n///// BAD NN, N, OR P... NN =%5lld, N =%5lld, P =%5lld\n",
                       static_cast<long long>(diagnostic.nn), static_cast<long long>(diagnostic.n),
                       static_cast<long long>(diagnostic.p));
  }
  // The option's name is padded with dots to ten characters.
  std::string name = diagnostic.name;
  // A name of six characters gets four dots; one of ten or more is left whole, since nothing is
  // cut.
  if (name.size() < 10) name.append(10 - name.size(), '.');
  return format_text("\n/////  %s V(%2d) =%11.3lE SHOULD BE BETWEEN%11.3lE AND%11.3lE\n",
                     name.c_str(), diagnostic.slot, diagnostic.value, diagnostic.lower,
                     diagnostic.upper);
}

void write_input_diagnostic(const InputDiagnostic& diagnostic) {
  write_screen_note(input_diagnostic_text(diagnostic));
}
