// png_image.cpp - a PNG reader for rendered test images: chunks, zlib's
// inflate (stored, fixed and dynamic Huffman blocks, RFC 1951) and the five
// row filters.
#include "support/png_image.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// Decodes a PNG file into RGB bytes and answers questions about its pixels. read_png joins the
// compressed chunks, inflate expands them block by block through BitReader and the Huffman
// helpers, and read_png then undoes the row filters and blends the result onto white. The output
// string of inflate is shared by its blocks, since later blocks may copy from earlier ones. The
// ink searches read through pixel_at, so they may run over the edges of the image.
std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  // The cast to an unsigned type keeps a byte of 0x80 or more from spreading its sign over the
  // bits gathered so far.
  for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<std::uint8_t>(bytes[at + k]);
  return v;
}

// The bits of a deflate stream, least significant first.
struct BitReader {
  // A reference, so the string must outlive the reader.
  const std::string& data;
  std::size_t at = 0;  // byte
  int bit = 0;
  // Stays set once a read passes the end. Such reads give 0 bits, so a value means nothing until
  // this has been tested.
  bool failed = false;

  int next_bit() {
    if (at >= data.size()) {
      failed = true;
      return 0;
    }
    const int value = static_cast<std::uint8_t>(data[at]) >> bit & 1;
    if (++bit == 8) bit = 0, ++at;
    return value;
  }
  // The first bit read becomes the lowest: 1, 1, 0 gives 3. A count of 0 reads nothing and gives
  // 0, so table rows without extra bits need no special case.
  int bits(int count) {
    int value = 0;
    for (int k = 0; k < count; ++k) value |= next_bit() << k;
    return value;
  }
  void to_byte() {
    if (bit != 0) bit = 0, ++at;
  }
};

// A canonical Huffman code: how many codes of each length, and the symbols
// in code order.
struct Huffman {
  // Indexed by code length, 1 to 15; entry 0 is kept at 0.
  std::array<int, 16> counts{};
  std::vector<int> symbols;
};

// Sorts the symbols by code length and, within a length, by value. Lengths {2, 1, 3, 3} give the
// symbols {1, 0, 2, 3}, which stand for the codes 0, 10, 110 and 111.
Huffman make_code(const int* lengths, int n) {
  Huffman code;
  for (int s = 0; s < n; ++s) ++code.counts[static_cast<std::size_t>(lengths[s])];
  // Length 0 marks an unused symbol; counting those would shift every offset below.
  code.counts[0] = 0;
  std::array<int, 16> offsets{};
  for (std::size_t len = 1; len < 16; ++len) offsets[len] = offsets[len - 1] + code.counts[len - 1];
  code.symbols.assign(static_cast<std::size_t>(n), 0);
  for (int s = 0; s < n; ++s) {
    if (lengths[s] != 0) code.symbols[static_cast<std::size_t>(offsets[static_cast<std::size_t>(lengths[s])]++)] = s;
  }
  return code;
}

// -1 for a code that is not in the table.
int decode(BitReader& in, const Huffman& code) {
  // `first` is the lowest code of the current length and `index` the place of its symbol. Code
  // bits arrive highest first, unlike in bits(). With lengths {2, 1, 3, 3} the bits 1, 1, 0 reach
  // length 3 with value 6, first 6 and index 2, which gives symbol 2.
  int first = 0, index = 0, value = 0;
  for (std::size_t len = 1; len < 16; ++len) {
    value |= in.next_bit();
    const int count = code.counts[len];
    if (value - first < count) return code.symbols[static_cast<std::size_t>(index + value - first)];
    index += count;
    first = (first + count) << 1;
    value <<= 1;
    if (in.failed) return -1;
  }
  return -1;
}

// Indexed by symbol minus 257; the extra bits are added to the base. Symbol 266 has base 13 and
// one extra bit, so it means 13 or 14.
const int LENGTH_BASE[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                           35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int LENGTH_EXTRA[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int DISTANCE_BASE[] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129,
                             193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int DISTANCE_EXTRA[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                              6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

bool inflate_block(BitReader& in, const Huffman& lengths, const Huffman& distances, std::string& out) {
  for (;;) {
    const int symbol = decode(in, lengths);
    if (symbol < 0 || in.failed) return false;
    if (symbol < 256) {
      out += static_cast<char>(symbol);
    } else if (symbol == 256) {
      return true;
    } else {
      const int l = symbol - 257;
      // The fixed code also has symbols 286 and 287, which stand for no length.
      if (l >= 29) return false;
      const int length = LENGTH_BASE[l] + in.bits(LENGTH_EXTRA[l]);
      const int d = decode(in, distances);
      if (d < 0 || d >= 30) return false;
      const std::size_t distance = static_cast<std::size_t>(DISTANCE_BASE[d] + in.bits(DISTANCE_EXTRA[d]));
      // A copy cannot start before the first byte of output.
      if (distance > out.size()) return false;
      // Copies byte by byte because the source may overlap what is being written: after "ab",
      // distance 2 and length 5 append "ababa".
      for (int k = 0; k < length; ++k) out += out[out.size() - distance];
    }
  }
}

bool read_dynamic_codes(BitReader& in, Huffman& lengths, Huffman& distances) {
  // The three counts stand in the stream in this order, and the declarators are evaluated from
  // left to right.
  const int literalCount = in.bits(5) + 257, distanceCount = in.bits(5) + 1, codeCount = in.bits(4) + 4;
  static const int ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  int codeLengths[19] = {};
  // The lengths come in the order of ORDER, and those not sent stay 0, meaning unused.
  for (int k = 0; k < codeCount; ++k) codeLengths[ORDER[k]] = in.bits(3);
  const Huffman lengthCode = make_code(codeLengths, 19);
  // The largest counts are 288 and 32, together 320.
  int all[320] = {};
  int n = 0;
  // Both sets of lengths form one sequence, so a repeat may run from the first into the second;
  // they are split only after the loop.
  while (n < literalCount + distanceCount) {
    const int symbol = decode(in, lengthCode);
    if (symbol < 0 || in.failed) return false;
    int repeat = 1, value = symbol;
    if (symbol == 16) {
      if (n == 0) return false;
      value = all[n - 1];
      repeat = 3 + in.bits(2);
    } else if (symbol == 17) {
      value = 0;
      repeat = 3 + in.bits(3);
    } else if (symbol == 18) {
      value = 0;
      repeat = 11 + in.bits(7);
    }
    // Checked before writing, so that a repeat of up to 138 cannot run past the announced total.
    if (n + repeat > literalCount + distanceCount) return false;
    while (repeat-- > 0) all[n++] = value;
  }
  lengths = make_code(all, literalCount);
  distances = make_code(all + literalCount, distanceCount);
  return true;
}

// The data of a zlib stream.
bool inflate(const std::string& zlib, std::string& out) {
  // The low four bits of the first byte name the method, and 8 is deflate. Reading then starts
  // after the two header bytes.
  if (zlib.size() < 2 || (static_cast<std::uint8_t>(zlib[0]) & 0x0F) != 8) return false;
  BitReader in{zlib, 2, 0, false};
  int last = 0;
  do {
    last = in.bits(1);
    const int type = in.bits(2);
    if (type == 0) {
      // A stored block starts on a byte boundary; its length comes low byte first, followed by its
      // complement, which is stepped over.
      in.to_byte();
      if (in.at + 4 > zlib.size()) return false;
      const std::size_t length =
          static_cast<std::uint8_t>(zlib[in.at]) | static_cast<std::uint8_t>(zlib[in.at + 1]) << 8;
      in.at += 4;
      if (in.at + length > zlib.size()) return false;
      out.append(zlib, in.at, length);
      in.at += length;
    } else if (type == 1) {
      int lengths[288], distances[30];
      // All 288 symbols need a length, even the two without a meaning, because the codes of the
      // others depend on the counts.
      for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
      for (int& d : distances) d = 5;
      if (!inflate_block(in, make_code(lengths, 288), make_code(distances, 30), out)) return false;
    } else if (type == 2) {
      Huffman lengths, distances;
      if (!read_dynamic_codes(in, lengths, distances) || !inflate_block(in, lengths, distances, out)) return false;
    } else {
      return false;
    }
  } while (last == 0 && !in.failed);
  return !in.failed;
}

// Picks the neighbour closest to a + b - c, ties going to a, then b. For a = 10, b = 20, c = 12
// the estimate is 18 and the distances are 8, 2 and 6, so b is returned.
int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

bool read_png(const std::string& path, RgbImage& image, std::string& why) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    why = "not a PNG file: " + path;
    return false;
  }
  std::string compressed;
  int channels = 0;
  image = RgbImage{};
  // A chunk has 12 bytes besides its data: length, type and checksum, 4 each.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = big_endian(bytes, at);
    const std::string type = bytes.substr(at + 4, 4);
    if (at + 12 + length > bytes.size()) break;
    const std::string data = bytes.substr(at + 8, length);
    if (type == "IHDR" && length >= 13) {
      image.width = static_cast<int>(big_endian(data, 0));
      image.height = static_cast<int>(big_endian(data, 4));
      const int depth = static_cast<std::uint8_t>(data[8]), colour = static_cast<std::uint8_t>(data[9]);
      // Maps the colour type to samples per pixel; 0 stands for the kinds refused below, such as
      // palette images.
      channels = colour == 0 ? 1 : colour == 4 ? 2 : colour == 2 ? 3 : colour == 6 ? 4 : 0;
      if (depth != 8 || channels == 0 || data[12] != 0) {
        why = "an image kind these tests do not read";
        return false;
      }
    } else if (type == "IDAT") {
      // One zlib stream may be split between chunks at any byte, so the parts are joined before
      // inflating.
      compressed += data;
    }
    at += 12 + length;
  }
  // Also catches a file without a header chunk, as channels is then still 0. The upper limit
  // bounds the buffers sized below.
  if (channels == 0 || image.width <= 0 || image.height <= 0 || image.width > 20000 || image.height > 20000) {
    why = "no image header";
    return false;
  }
  std::string raw;
  if (!inflate(compressed, raw)) {
    why = "the image data do not inflate";
    return false;
  }
  const std::size_t w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);
  const std::size_t stride = w * static_cast<std::size_t>(channels), bpp = static_cast<std::size_t>(channels);
  // Each row has a filter byte before its samples: 100 RGB pixels take 301 bytes.
  if (raw.size() < h * (stride + 1)) {
    why = "the image data are short";
    return false;
  }
  std::vector<std::uint8_t> rows(h * stride);
  for (std::size_t y = 0; y < h; ++y) {
    const int filter = static_cast<std::uint8_t>(raw[y * (stride + 1)]);
    for (std::size_t i = 0; i < stride; ++i) {
      const int x = static_cast<std::uint8_t>(raw[y * (stride + 1) + 1 + i]);
      // Prediction uses bytes already restored, so rows must go from the top and bytes from the
      // left. Stepping back by bpp reaches the same channel of the pixel before; neighbours
      // outside the image count as 0.
      const int a = i >= bpp ? rows[y * stride + i - bpp] : 0;
      const int b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const int c = i >= bpp && y > 0 ? rows[(y - 1) * stride + i - bpp] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = paeth(a, b, c); break;
        default: why = "an unknown row filter"; return false;
      }
      // The sum wraps at 256: 250 with a prediction of 10 gives 4.
      rows[y * stride + i] = static_cast<std::uint8_t>((x + predicted) & 0xFF);
    }
  }
  image.rgb.resize(w * h * 3);
  for (std::size_t p = 0; p < w * h; ++p) {
    const std::uint8_t* s = &rows[p * bpp];
    // Grey fills all three colours, and a pixel without an alpha sample is opaque.
    int r = s[0], g = s[0], b = s[0], alpha = 255;
    if (channels >= 3) g = s[1], b = s[2];
    if (channels == 2) alpha = s[1];
    if (channels == 4) alpha = s[3];
    // On white: what is not covered shows the white beneath.
    auto on_white = [alpha](int v) { return static_cast<std::uint8_t>((v * alpha + 255 * (255 - alpha) + 127) / 255); };
    // Adding 127 before the division rounds to the nearest value. Black at alpha 128 becomes 127,
    // and alpha 0 gives 255 whatever the colour.
    image.rgb[p * 3] = on_white(r);
    image.rgb[p * 3 + 1] = on_white(g);
    image.rgb[p * 3 + 2] = on_white(b);
  }
  return true;
}

Rgb pixel_at(const RgbImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return {255, 255, 255};
  const std::size_t w = static_cast<std::size_t>(image.width);
  const std::size_t at = (static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 3;
  return {image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
}

// Compares the sum of the channels with 384, so strong colours count too: pure red, with 255, is
// ink.
bool is_ink(const Rgb& pixel) { return pixel.r + pixel.g + pixel.b < 3 * 128; }

bool is_white(const Rgb& pixel) { return pixel.r == 255 && pixel.g == 255 && pixel.b == 255; }

// The area is a square: radius 1 looks at 9 pixels.
bool ink_near(const RgbImage& image, int x, int y, int radius) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      if (is_ink(pixel_at(image, x + dx, y + dy))) return true;
    }
  }
  return false;
}

bool ink_box(const RgbImage& image, int x0, int y0, int x1, int y1, InkBox& box) {
  bool found = false;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      if (!is_ink(pixel_at(image, x, y))) continue;
      // The first ink pixel replaces whatever the box held, so old values cannot widen it. Without
      // ink the box is left as it was.
      if (!found) box = {x, y, x, y};
      if (x < box.left) box.left = x;
      if (x > box.right) box.right = x;
      if (y < box.top) box.top = y;
      if (y > box.bottom) box.bottom = y;
      found = true;
    }
  }
  return found;
}
