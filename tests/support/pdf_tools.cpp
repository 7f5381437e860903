// pdf_tools.cpp - qpdf, pdfinfo and pdftoppm run on written PDF files, and
// a reading of the file's table and content stream of our own.
#include "support/pdf_tools.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>


namespace {

// Examines PDF files in two ways: by running outside programs and by reading the bytes directly.
// The program calls all go through run_command, with file names wrapped by quoted so that the
// shell takes them as one word. The direct readers work on a whole file held in a string:
// xref_matches_objects checks offsets and lengths, while content_stream cuts out the text that
// content_operations can split into operators.
std::string quoted(const std::string& text) {
  std::string out = "'";
  // Single quotes protect everything but a single quote, so each one closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

}  // namespace

// The redirection is added at the end of the text, so in a pipeline or list it applies to the last
// command only.
CommandResult run_command(const std::string& command) {
  CommandResult result;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  // A command ended by a signal has no exit status and keeps -1, the same value as when no pipe
  // could be opened.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool have_program(const std::string& name) { return run_command("command -v " + quoted(name)).status == 0; }

CommandResult qpdf_check(const std::string& path) { return run_command("qpdf --check " + quoted(path)); }

bool pdfinfo_page_size(const std::string& path, double& width, double& height) {
  const CommandResult info = run_command("pdfinfo " + quoted(path));
  const std::size_t at = info.output.find("Page size:");
  if (info.status != 0 || at == std::string::npos) return false;
  // A blank in the format matches any run of blanks, so the padding after the colon does not
  // matter. The result 2 means both numbers were read.
  return std::sscanf(info.output.c_str() + at, "Page size: %lf x %lf pts", &width, &height) == 2;
}

bool render_pdf(const std::string& path, int dpi, RgbImage& image, std::string& why) {
  // With -singlefile pdftoppm adds only ".png" to the stem, without a page number, so a.pdf gives
  // a.pdf.render.png.
  const std::string stem = path + ".render";
  const CommandResult run =
      run_command("pdftoppm -png -singlefile -r " + std::to_string(dpi) + " " + quoted(path) + " " + quoted(stem));
  if (run.status != 0) {
    why = "pdftoppm failed: " + run.output;
    return false;
  }
  return read_png(stem + ".png", image, why);
}

bool xref_matches_objects(const std::string& pdf, std::string& why) {
  // The search runs from the end because the last startxref is the one in force. The 10 added
  // below is the length of the mark with its newline.
  const std::size_t mark = pdf.rfind("startxref\n");
  if (mark == std::string::npos) {
    why = "no startxref";
    return false;
  }
  const std::size_t table = std::strtoul(pdf.c_str() + mark + 10, nullptr, 10);
  unsigned first = 0, count = 0;
  if (table >= pdf.size() || pdf.compare(table, 5, "xref\n") != 0 ||
      std::sscanf(pdf.c_str() + table, "xref\n%u %u\n", &first, &count) != 2 || first != 0) {
    why = "startxref does not point at the table";
    return false;
  }
  // Skips "xref\n" and then the line with the first number and the count, to land on entry 0.
  std::size_t entry = pdf.find('\n', table + 5) + 1;
  // The fixed entry size of 20 bytes lets the loop step by arithmetic: 10 digits of offset, a
  // blank, 5 digits of generation, a blank, a letter and two bytes of line end.
  for (unsigned k = 0; k < count; ++k, entry += 20) {
    if (entry + 20 > pdf.size()) {
      why = "the table is cut short";
      return false;
    }
    const std::string line = pdf.substr(entry, 20);
    if (k == 0) {
      if (line != "0000000000 65535 f \n") why = "object 0 is not the head of the free list";
      // This tests `why` itself, so the caller must pass it in empty.
      if (!why.empty()) return false;
      continue;
    }
    if (line.size() != 20 || line.compare(10, 10, " 00000 n \n") != 0) {
      why = "entry " + std::to_string(k) + " is not 20 bytes in use: " + line;
      return false;
    }
    const std::size_t offset = std::strtoul(line.c_str(), nullptr, 10);
    const std::string head = std::to_string(k) + " 0 obj\n";
    if (offset >= pdf.size() || pdf.compare(offset, head.size(), head) != 0) {
      why = "object " + std::to_string(k) + " is not at offset " + std::to_string(offset);
      return false;
    }
  }
  // After the loop, entry stands just past the last entry.
  if (pdf.compare(entry, 7, "trailer") != 0) {
    why = "the trailer does not follow the table";
    return false;
  }
  for (std::size_t at = pdf.find("/Length "); at != std::string::npos; at = pdf.find("/Length ", at + 1)) {
    const std::size_t length = std::strtoul(pdf.c_str() + at + 8, nullptr, 10);
    const std::size_t data = pdf.find("stream\n", at);
    // The 7 skips "stream\n". The word endstream must follow the data at once, so a line end
    // before it has to be counted in /Length.
    if (data == std::string::npos || pdf.compare(data + 7 + length, 9, "endstream") != 0) {
      why = "a stream is not as long as its /Length";
      return false;
    }
  }
  return true;
}

std::string content_stream(const std::string& pdf) {
  // The first /Length in the file is taken, so the page's content must be the first stream that
  // has one.
  const std::size_t at = pdf.find("/Length ");
  if (at == std::string::npos) return "";
  const std::size_t length = std::strtoul(pdf.c_str() + at + 8, nullptr, 10);
  const std::size_t data = pdf.find("stream\n", at);
  if (data == std::string::npos || data + 7 + length > pdf.size()) return "";
  return pdf.substr(data + 7, length);
}

std::vector<std::string> content_operations(const std::string& content) {
  std::vector<std::string> operations;
  // Operands collect here until an operator closes them: "1 0 0 RG 2 w" gives "1 0 0 RG" and "2
  // w". Operands left over at the end are dropped.
  std::string operands;
  std::size_t at = 0;
  while (at < content.size()) {
    if (is_space(content[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    if (content[at] == '(') {
      // A literal string, its parentheses balanced unless escaped.
      int depth = 0;
      do {
        // Steps over the backslash, and the common step below then passes the escaped character,
        // so (a\)b) stays one token.
        if (content[end] == '\\') ++end;
        else if (content[end] == '(') ++depth;
        else if (content[end] == ')') --depth;
        ++end;
      } while (end < content.size() && depth > 0);
    } else if (content[at] == '[') {
      // An array is kept whole as one operand, up to the first closing bracket.
      end = content.find(']', at);
      end = end == std::string::npos ? content.size() : end + 1;
    } else {
      while (end < content.size() && !is_space(content[end]) && content[end] != '(' && content[end] != '[') ++end;
    }
    const std::string token = content.substr(at, end - at);
    at = end;
    const char c = token[0];
    // The first character alone decides between operand and operator.
    const bool operand = c == '(' || c == '[' || c == '/' || c == '-' || c == '.' || (c >= '0' && c <= '9');
    if (operand) {
      operands += (operands.empty() ? "" : " ") + token;
    } else {
      operations.push_back(operands.empty() ? token : operands + " " + token);
      operands.clear();
    }
  }
  return operations;
}
