// data_statement.h - the DATA statement, compiled into a data request.
//
// The records are read when the statement is compiled, since records in the
// analysis file end it and a data error ends the run before the statements
// after it are compiled.  The reading belongs to a floor above the
// language, so the compile entry hands it in as the data reader.
#pragma once

#include "lang/lexer.h"

struct DataRequest;

using DataReader = void (*)(const DataRequest& request);

// The reader each DATA statement's request goes to; none reads nothing.
void set_data_reader(DataReader reader);
// The DATA statement, given its keyword token.
void compile_data_statement(TokenPtr keyword);
