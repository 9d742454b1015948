#pragma once

// Reading EXIF from containers other than JPEG lives in a module of its own
// (velmora-exif), loaded with the first such picture: the metadata library then costs a
// start of the program nothing.

class QByteArray;

namespace Core {
struct ExifFacts;
}

namespace Core::Detail {

// Fills `facts` from the start of an image file in `bytes`; false when they hold no
// image that carries EXIF, or a damaged one.
using ReadContainerExif = bool (*)(const QByteArray *bytes, ExifFacts *facts);

// The module's entry point, of the type above.
constexpr char readContainerExifSymbol[] = "velmoraReadContainerExif";

} // namespace Core::Detail
