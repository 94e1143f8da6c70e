/*
 * Stores pictures as one tightly packed byte array and converts them to and from PNG through
 * stb_image. Pixel access and cropping share one index rule, (y * width + x) * 4, with no padding
 * between rows. The file functions add only reading, writing and the path in messages around
 * EncodePng and DecodePng.
 */
#include "platform/render/image.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <stb_image.h>
#include <stb_image_write.h>

namespace voltrix {

Image::Image(int width, int height, glm::u8vec4 fill) : width(width), height(height) {
  assert(width >= 0 && height >= 0 && "an image size cannot be negative");
  // Widened before multiplying, since 30000 x 30000 x 4 is 3.6 billion and would overflow an int.
  // A zero side gives an empty array.
  pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = fill.r;
    pixels[i + 1] = fill.g;
    pixels[i + 2] = fill.b;
    pixels[i + 3] = fill.a;
  }
}

// In a picture 10 wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92. The bounds are checked
// by assert alone, so a build with NDEBUG relies on the caller.
glm::u8vec4 Image::At(int x, int y) const {
  assert(x >= 0 && y >= 0 && x < width && y < height && "pixel outside the image");
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

void Image::Set(int x, int y, glm::u8vec4 color) {
  assert(x >= 0 && y >= 0 && x < width && y < height && "pixel outside the image");
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
  pixels[i] = color.r;
  pixels[i + 1] = color.g;
  pixels[i + 2] = color.b;
  pixels[i + 3] = color.a;
}

// Copies row by row, because source rows lie width * 4 bytes apart and those of the result w * 4.
Image Image::Crop(int x, int y, int w, int h) const {
  assert(x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= width && y + h <= height &&
         "crop outside the image");
  Image out(w, h);
  for (int row = 0; row < h; ++row) {
    const auto* from = pixels.data() + (static_cast<std::size_t>(y + row) * width + x) * 4;
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(row) * w * 4, from,
                static_cast<std::size_t>(w) * 4);
  }
  return out;
}

namespace {
// The callback stb hands its output to; context is the vector passed by EncodePng. It appends, so
// output in several pieces would also come out whole.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

std::vector<std::uint8_t> EncodePng(const Image& image) {
  std::vector<std::uint8_t> out;
  if (image.Empty()) return out;
  stbi_write_png_to_func(AppendBytes, &out, image.width, image.height, 4, image.pixels.data(),
                         image.width * 4);
  return out;
}

// Asks stb for 4 channels, so a grey or RGB file is expanded too; channels receives the file's own
// count and is not needed. On failure out keeps its former contents.
ImageStatus DecodePng(std::span<const std::uint8_t> bytes, Image& out) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* data =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!data) return {std::string("the picture cannot be decoded: ") + stbi_failure_reason()};
  out.width = w;
  out.height = h;
  out.pixels.assign(data, data + static_cast<std::size_t>(w) * h * 4);
  // stb owns its buffer, so it is released once the pixels have been copied.
  stbi_image_free(data);
  return {};
}

ImageStatus WritePngFile(const Image& image, const std::string& path) {
  // Checked before the file is opened, so an empty picture leaves an existing file untouched.
  if (image.Empty()) return {"nothing to write to " + path + ": the picture is empty"};
  const std::vector<std::uint8_t> png = EncodePng(image);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return {"cannot write " + path + ": " + std::strerror(errno)};
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Closing flushes what is still buffered, so the check below also catches an error that appears
  // only then, such as a full disk.
  file.close();
  if (!file) return {"cannot write " + path + ": the write did not complete"};
  return {};
}

ImageStatus ReadPngFile(const std::string& path, Image& out) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {"cannot read " + path + ": " + std::strerror(errno)};
  // Stream buffer iterators deliver raw bytes; formatted reading would skip those that look like
  // white space.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
  ImageStatus status = DecodePng(bytes, out);
  // DecodePng knows only bytes, so the path is added here.
  if (!status.Ok()) status.error = path + ": " + status.error;
  return status;
}

}  // namespace voltrix
