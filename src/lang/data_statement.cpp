// data_statement.cpp - the DATA statement: a quoted data file name, or a
// ";" after which the records follow in the analysis file.
#include "lang/data_statement.h"

#include <string>
#include <utility>

#include "base/data_request.h"
#include "base/file_names.h"
#include "base/run_settings.h"
#include "base/run_state.h"
#include "lang/source_reader.h"
#include "lang/compiler_state.h"

namespace {

DataReader dataReader = nullptr;

}  // namespace

void set_data_reader(DataReader reader) { dataReader = reader; }

void compile_data_statement(TokenPtr) {
  compilerState.dataSeen = true;
  TokenPtr after = next_token();
  DataRequest request;
  request.skip = runSettings.dataSkip;
  if (after->kind == TK_STRING) {
    request.fileName = with_default_extension(after->text, "dat");
  } else if (after->kind == TK_SEMICOLON) {
    // The records begin on the line after the one that holds the ";"; when
    // that line was longer than one piece, the rest of it is skipped first.
    request.inAnalysisFile = true;
    if (runState.source != nullptr && readerState.lineContinues) {
      std::string rest;
      read_raw_line(runState.source, rest);
    }
    request.inIncludeFile = !readerState.includeStack.empty();
    request.sourceName = request.inIncludeFile ? readerState.place.name : runState.analysisPath;
    request.firstLine = readerState.place.line + 1;
  } else {
    token_error(after.get(), "The file name must be enclosed in quote signs");
    if (after->kind == TK_END_OF_FILE) push_back_token(std::move(after));
    return;
  }
  if (dataReader != nullptr) dataReader(request);
}
