#pragma once
// RGBA8 images in memory and their PNG form: screen captures, shared pictures, textures.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace voltrix {

/// An RGBA8 picture; rows run from the top of the picture down, pixels from left to right.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  ///< width × height × 4 bytes

  Image() = default;
  /// A picture of the size filled with one colour.
  Image(int width, int height, glm::u8vec4 fill = {0, 0, 0, 255});
  bool Empty() const { return width <= 0 || height <= 0; }
  /// The pixel `x` from the left and `y` from the top.
  glm::u8vec4 At(int x, int y) const;
  void Set(int x, int y, glm::u8vec4 color);
  /// The `w` × `h` part whose top-left pixel is (x, y); asserts that it lies inside.
  Image Crop(int x, int y, int w, int h) const;
};

/// Outcome of reading or writing a picture: empty `error` on success, else a sentence for the
/// log or the player that names the file.
struct [[nodiscard]] ImageStatus {
  std::string error;
  bool Ok() const { return error.empty(); }
};

/// PNG bytes of the picture (empty only for an empty picture).
[[nodiscard]] std::vector<std::uint8_t> EncodePng(const Image& image);
/// Reads PNG (or any format the image decoder knows) bytes into RGBA8.
ImageStatus DecodePng(std::span<const std::uint8_t> bytes, Image& out);
/// Writes the picture as a PNG file, replacing an older one.
ImageStatus WritePngFile(const Image& image, const std::string& path);
/// Reads a PNG file.
ImageStatus ReadPngFile(const std::string& path, Image& out);

}  // namespace voltrix
