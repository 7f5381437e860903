// input_diagnostic.cpp - the wording of the engine's input-check failures.
#include "report/input_diagnostic.h"

#include "base/messages.h"
#include "platform/number_format.h"

std::string input_diagnostic_text(const InputDiagnostic& diagnostic) {
  if (diagnostic.badSizes) {
    return format_text("\n///// BAD NN, N, OR P... NN =%5d, N =%5d, P =%5d\n", diagnostic.nn,
                       diagnostic.n, diagnostic.p);
  }
  // The option's name is padded with dots to ten characters.
  std::string name = diagnostic.name;
  if (name.size() < 10) name.append(10 - name.size(), '.');
  return format_text("\n/////  %s V(%2d) =%11.3lE SHOULD BE BETWEEN%11.3lE AND%11.3lE\n",
                     name.c_str(), diagnostic.slot, diagnostic.value, diagnostic.lower,
                     diagnostic.upper);
}

void write_input_diagnostic(const InputDiagnostic& diagnostic) {
  write_screen_note(input_diagnostic_text(diagnostic));
}
