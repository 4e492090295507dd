#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "platform/ui/Geometry.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"

// Image additions (UIImage(ZDRAdditions)): the screen-scale image context, PDF icons of the application bundle
// rendered into images, and the device and orientation variants of launch and background images. Every icon
// of the system is a PDF of the bundle and reaches the screen through imageForPDF. Once the application names a
// directory for them (setRenderedPDFCacheDirectory), rendered pages are kept on disk, so that a start reads its
// backgrounds and tab icons instead of rendering them; each call still answers an image of its own, so callers
// keep the images they need. Main thread (the image
// context is the calling thread's).
namespace ZDRAdditions {

// Begins a transparent image context of the size at the main screen's scale; end it with
// platform::UIGraphicsEndImageContext.
void UIGraphicsBeginImageContext(platform::CGSize size);

// Page 1 of the bundle's PDF `name` (with its extension, "icon_color.pdf") fitted into the size, keeping its
// aspect ratio and centred, at the screen's scale; none when the size is empty or the file is missing or no
// PDF. The image context it begins is ended on every path. A file that holds no readable page is read (and its
// fault logged) once while it stays as it is: asked again, it answers none at once; changed on disk, it is read anew.
// With a cache directory set, the picture is first looked for there, keyed by the file (path, length, modification time), the
// size and the screen's scale; a changed file, size or scale is a miss. What is rendered is written there whole
// (a damaged or foreign cache file is ignored and replaced); the oldest files go once the directory holds more
// than the limit.
platform::UIImagePtr imageForPDF(const std::string& name, platform::CGSize size);
// Where rendered pages are kept; empty (the default, and what tests have unless they set one): nowhere. The
// application keeps them in "RenderedPDF" of its caches directory. Set before the first picture.
std::string renderedPDFCacheDirectory();
void setRenderedPDFCacheDirectory(std::string directory);
// The most bytes the directory holds; a picture larger than the limit is not kept. Tests lower it.
constexpr std::uintmax_t kDefaultRenderedPDFCacheBytes = std::uintmax_t(16) << 20;
void setRenderedPDFCacheLimit(std::uintmax_t bytes);
// Reads the kept pages (newest first, up to 8 MB) on a thread of its own, so that the start's first pictures,
// the background and the tab icons, find their pixels read and checked instead of reading them on the main
// thread; each page read ahead is taken once, and a picture asked before its page was read ahead reads it
// itself. Call on the main thread once the directory is set (a second call first waits for the first's reading);
// the thread is joined when the process ends. waitForRenderedPDFsReadAhead waits until the reading is done.
void readRenderedPDFsAhead();
void waitForRenderedPDFsReadAhead();
// Once the start has handed over to the main screens, the pages read ahead that no picture took are let go (up
// to 8 MB that would otherwise stay for the process's life) and the reader, if still reading, holds nothing more;
// a page asked after that reads its own file. What a picture took stays with its image. Main thread; a later
// readRenderedPDFsAhead reads ahead again.
void releaseRenderedPDFsReadAhead();
// The bytes of pixels read ahead and not yet taken by a picture.
std::size_t renderedPDFsReadAheadBytes();

// The device variant of a bundle image: on a tall phone "<base>-568h", on a tablet "<base>-Landscape" or
// "<base>-Portrait" by the orientation, where base is the name up to its first "."; the named image itself
// when the variant does not exist (and on other phones).
platform::UIImagePtr imageNamedZDR(const std::string& name, platform::UIInterfaceOrientation orientation);
// The same for the status bar's orientation.
platform::UIImagePtr imageNamedZDR(const std::string& name);

}  // namespace ZDRAdditions
