// pdf_tools.h - what the tests ask of a written PDF file: the checks of
// qpdf, the page size poppler reads, a rendering by pdftoppm, and our own
// reading of the cross-reference table and the content stream.
#pragma once

#include <string>
#include <vector>

#include "support/png_image.h"

// The output of a shell command (both streams) and its exit status.
struct CommandResult {
  int status = -1;
  std::string output;
};
CommandResult run_command(const std::string& command);

// Whether a program can be found on the path; the tests that need one say
// which package brings it when it cannot.
bool have_program(const std::string& name);

// `qpdf --check` of a file.
CommandResult qpdf_check(const std::string& path);

// The first page's size in points as pdfinfo reads it; false when it reads
// none.
bool pdfinfo_page_size(const std::string& path, double& width, double& height);

// The first page rendered by pdftoppm at `dpi` into a PNG beside the file,
// then read back; false, with the reason in `why`, when either fails.
bool render_pdf(const std::string& path, int dpi, RgbImage& image, std::string& why);

// Whether every object the cross-reference table lists starts exactly at
// its byte offset, the table itself at the offset startxref gives, and each
// stream is as long as its /Length says; the first fault goes to `why`.
bool xref_matches_objects(const std::string& pdf, std::string& why);

// The content stream of a one-page file written without a filter.
std::string content_stream(const std::string& pdf);

// The operators of a content stream with their operands, one text per
// operator ("223.88 177.66 m"), in order.
std::vector<std::string> content_operations(const std::string& content);
