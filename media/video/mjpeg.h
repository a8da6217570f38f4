// Motion-JPEG samples of a camera: many cameras leave the Huffman tables out
// of their frames and rely on the standard ones, which a still-picture
// decoder needs to see in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cam {

// Scans a JPEG's markers up to its start of scan. False when the bytes do
// not begin with FF D8, a marker is malformed or the markers run past the
// end; else `scanAt` is the offset of the start-of-scan marker and
// `hasHuffman` tells whether a Huffman table segment came before it.
bool scanJpegMarkers(const std::uint8_t* data, std::size_t length, std::size_t& scanAt, bool& hasHuffman);

// The four standard Huffman tables of ITU-T T.81 Annex K.3, each as its own
// FF C4 segment: luminance DC, luminance AC, chrominance DC, chrominance AC.
const std::vector<std::uint8_t>& standardHuffmanSegments();

// The JPEG's bytes ready for a still-picture decoder: with the standard
// Huffman tables inserted right before the start of scan when none came
// before it. False when scanJpegMarkers refuses the bytes.
bool completeMjpeg(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& out);

// Decodes an MJPG sample (tables completed as above) into top-down B, G, R, X
// pixels of width x 4 bytes a row; width and height are 1 to 8192. False,
// pixels untouched, when it cannot be decoded. Windows only (GDI+).
bool decodeMjpeg(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& pixels, int& width,
                 int& height);

}  // namespace cam
