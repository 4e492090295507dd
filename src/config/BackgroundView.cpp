/*
 * Fills a view with the background configured for a prefix. Construction and updatePrefix both run
 * loadView, which removes the old subviews and rebuilds them from the configuration. A full
 * picture is tried first and ends the work; otherwise a colour or pattern is set, an image is laid
 * over it and two randomly chosen pictures are scattered on top. Colour and image lookups fall
 * back from the given prefix to the empty one, while the full picture and the scattered ones use
 * the given prefix only.
 */
#include "config/BackgroundView.h"
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include "config/ConfigLook.h"
#include "config/ThemeHelper.h"
#include "config/ViewHost.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRDevice.h"
#include "foundation/ZDRStringAdditions.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScreen.h"

using platform::CGRect;
using platform::CGRectMake;
using platform::CGSizeMake;
using platform::UIColor;
using platform::UIColorPtr;
using platform::UIImage;
using platform::UIImageView;
using platform::UIView;

namespace config {

namespace {

// Holding the source in a function means it is constructed on first use, whatever the order of
// static initialisation. While it is empty, backgroundRandom uses its own generator.
std::function<double()>& backgroundRandomSource() {
    static std::function<double()> source;
    return source;
}

// A number in [0, 1).
double backgroundRandom() {
    if (backgroundRandomSource()) return backgroundRandomSource()();
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_real_distribution<double>(0, 1)(generator);
}

// A uniformly random index below the count (which is at least 1).
size_t randomIndexBelow(size_t count) {
    // With a count of 3, a draw of 0.7 gives floor(2.1) = 2. A replaced source that returns 1.0
    // would give 3, which the next line brings back to 2.
    auto index = static_cast<size_t>(std::floor(backgroundRandom() * static_cast<double>(count)));
    return index < count ? index : count - 1;
}

std::string trimmedImageName(const std::string& text) {
    const char* blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The name of the numbered picture: the configured name is a format for the index as a whole number, and the
// flags, width and precision of its first conversion count ("ground_%02d.png" names "ground_01.png" for index 1).
// Only the index is ever read: any other conversion is left empty, and a conversion that is no integer one takes
// the index as text.
std::string numberedImageName(const std::string& format, size_t index) {
    // Stops one short of the end so that format[i + 1] exists; a lone percent sign in last place
    // is thus no conversion.
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (format[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ 0#", format[j])) ++j;
        size_t widthStart = j;
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
        // This is the number of digits, not their value. At most two digits are accepted for width
        // and for precision, so neither exceeds 99 and the result fits the buffer of 160.
        size_t width = j - widthStart;
        size_t precision = 0;
        if (j < format.size() && format[j] == '.') {
            size_t precisionStart = ++j;
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
            precision = j - precisionStart;
        }
        // Taken before the length letters are skipped, because "ll" is added below to match the
        // long long argument. For "ground_%02d.png" spec is "%02", and the format used becomes
        // "%02lld".
        std::string spec = format.substr(i, j - i);
        while (j < format.size() && std::strchr("hlqzjt", format[j])) ++j;
        // Leaving the loop here hands the whole format to the last return, which supplies the
        // index as text.
        if (j >= format.size() || !std::strchr("diuoxX", format[j]) || width > 2 || precision > 2) break;
        char conversion = format[j] == 'i' ? 'd' : format[j];
        char number[160];
        std::snprintf(number, sizeof number, (spec + "ll" + conversion).c_str(), static_cast<long long>(index));
        return ZDRAdditions::stringWithFormat(format.substr(0, i), {}) + number +
               ZDRAdditions::stringWithFormat(format.substr(j + 1), {});
    }
    return ZDRAdditions::stringWithFormat(format, {std::to_string(index)});
}

// The clear colour in any space: nothing shows through it.
bool isClear(const UIColorPtr& color) { return color && color->colorSpaceModel() != platform::CGColorSpaceModel::Pattern && color->alpha() == 0; }

// An image view of the picture that the entry names; empty (and named in the log) when the bundle lacks it.
std::shared_ptr<UIImageView> imageViewNamed(const std::string& entry, const std::string& name) {
    auto image = UIImage::imageNamed(name);
    if (!image) ConfigLook::nameMissingImage(entry, name);
    return std::make_shared<UIImageView>(image);
}

}  // namespace

// Setting an empty function brings back the built-in generator.
void BackgroundView::setRandomSource(std::function<double()> source) { backgroundRandomSource() = std::move(source); }

// The base class takes the frame first, since loadView reads bounds() to size and place the
// subviews.
BackgroundView::BackgroundView(const CGRect& frame, std::string prefix) : UIView(frame), prefix_(std::move(prefix)) {
    setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    loadView();
}

void BackgroundView::updatePrefix(std::string prefix) {
    prefix_ = std::move(prefix);
    // The cached names belong to the old prefix; if kept, they would be scattered for the new one
    // too.
    randomImageNames_.clear();
    loadView();
}

std::shared_ptr<UIView> BackgroundView::backgroundView(const std::string& prefix) const {
    // A picture the bundle lacks would leave the screen without any background (the colour and pattern are not
    // drawn beside it); the entry is then taken as absent, so the colour, pattern and images below apply.
    auto image = ConfigLook().image(kScopeShop, combinedKey("BackgroundViewImage", prefix));
    if (!image) return nullptr;
    double side = ZDRDeviceHardware::isIpad() ? 1024 : platform::UIScreen::mainScreen()->bounds().size.height;
    auto view = std::make_shared<UIImageView>(image);
    view->setFrame(CGRectMake(0, 0, side, side));
    return view;
}

void BackgroundView::loadView() {
    // Iterates over a copy, because removing a view from its superview changes the list of
    // subviews.
    auto subviews = this->subviews();
    for (auto& view : subviews) view->removeFromSuperview();

    if (auto full = backgroundView(prefix_)) {
        appendInfo(combinedKey("BackgroundViewImage", prefix_));
        addSubview(full);
        return;
    }

    UIColorPtr color;
    ThemeHelper theme(prefix_);
    // A colour theme replaces the configured colours completely: even if it gives no colour, the
    // lookup by prefix is not tried.
    if (theme.useColorTheme()) {
        color = theme.backgroundColor();
    } else {
        uint32_t shopId = 0xFFFFFFFFu;
        if (auto host = ViewHost::current()) shopId = host->shopId();
        // From the most specific to the most general: prefix "Home" in shop 12 tries "Home12",
        // "Home" and then the empty prefix. Without a host the shop id converts to -1, so the
        // first try is "Home-1".
        for (const std::string& prefix : {prefix_ + std::to_string(static_cast<int32_t>(shopId)), prefix_, std::string()}) {
            if ((color = findColor(prefix))) break;
        }
    }
    if (color) {
        setBackgroundColor(color);
        setOpaque(!isClear(color));
    }

    auto imageView = findView(prefix_);
    if (!imageView) imageView = findView("");
    if (imageView) {
        // The view's own coordinates: the background covers it wherever the view lies in its superview.
        imageView->setFrame(bounds());
        addSubview(imageView);
        if (color && isClear(imageView->backgroundColor())) {
            imageView->setBackgroundColor(backgroundColor());
            imageView->setOpaque(true);
        }
    }
    // Added last so that they lie above the image; with neither colour nor image nothing is
    // scattered.
    if (color || imageView) addRandomElements();
}

UIColorPtr BackgroundView::findColor(const std::string& prefix) const {
    ConfigLook look;
    // Within one prefix a colour wins over a pattern, but loadView asks prefix by prefix, so a
    // shop's own pattern still wins over a general colour.
    if (auto color = look.color(kScopeShop, combinedKey("BackgroundColor", prefix))) return color;
    if (auto pattern = look.image(kScopeShop, combinedKey("BackgroundPattern", prefix)))
        return UIColor::colorWithPatternImage(pattern);
    return nullptr;
}

// Chooses among four forms, in this order: a count of at least 1 gives a numbered picture, even if
// the name holds "%@"; then come a plain picture, a PDF, and a left and right pair for a name with
// "%@". Null means only that no name is configured.
std::shared_ptr<UIView> BackgroundView::findView(const std::string& prefix) const {
    ConfigLook look;
    const std::string imageKey = combinedKey("BackgroundImage", prefix);
    auto name = look.string(kScopeShop, imageKey);
    if (!name) return nullptr;
    int32_t count = look.integer(kScopeShop, combinedKey("BackgroundImageNumber", prefix)).value_or(0);
    const bool hasObjectPlaceholder = name->find("%@") != std::string::npos;
    const bool isPDF = name->find(".pdf") != std::string::npos;
    if (count >= 1) {
        // Indexes start at 0: a count of 3 picks among 0, 1 and 2.
        return imageViewNamed(imageKey, numberedImageName(*name, randomIndexBelow(static_cast<size_t>(count))));
    }
    if (!hasObjectPlaceholder && !isPDF) {
        auto view = imageViewNamed(imageKey, *name);
        view->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
        view->setContentMode(platform::UIViewContentMode::Bottom);
        view->setBackgroundColor(UIColor::clearColor());
        return view;
    }
    if (!hasObjectPlaceholder) {
        bool landscape = platform::UIInterfaceOrientationIsLandscape(
            platform::UIScreen::mainScreen()->statusBarOrientation());
        // In portrait a view 320 wide gives a picture 168 wide and about 54.8 high. Without a
        // toolkit the view is returned with no picture, and loadView does not go on to the empty
        // prefix.
        double width = (landscape ? 0.352 : 0.525) * bounds().size.width;
        platform::UIImagePtr image;
        if (auto toolkit = ViewToolkit::current()) image = toolkit->imageForPDF(*name, CGSizeMake(width, 0.3263889 * width));
        auto view = std::make_shared<UIImageView>(image);
        view->setFrame(bounds());
        view->setAutoresizingMask(platform::UIViewAutoresizingFlexibleLeftMargin |
                                  platform::UIViewAutoresizingFlexibleRightMargin |
                                  platform::UIViewAutoresizingFlexibleTopMargin |
                                  platform::UIViewAutoresizingFlexibleBottomMargin);
        view->setContentMode(platform::UIViewContentMode::Center);
        view->setBackgroundColor(UIColor::clearColor());
        return view;
    }
    auto container = std::make_shared<UIView>(bounds());
    container->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    container->setBackgroundColor(UIColor::clearColor());
    auto left = imageViewNamed(imageKey, ZDRAdditions::stringWithFormat(*name, {"left"}));
    left->setFrame(CGRectMake(0, 0, left->frame().size.width, left->frame().size.height));
    left->setAutoresizingMask(platform::UIViewAutoresizingFlexibleRightMargin);
    auto right = imageViewNamed(imageKey, ZDRAdditions::stringWithFormat(*name, {"right"}));
    double rightWidth = right->frame().size.width;
    // Places the picture against the right edge: 50 wide in bounds of 320, it starts at 270. The
    // flexible left margin keeps it there when the container widens.
    right->setFrame(CGRectMake(bounds().size.width - rightWidth, 0, rightWidth, right->frame().size.height));
    right->setAutoresizingMask(platform::UIViewAutoresizingFlexibleLeftMargin);
    container->addSubview(left);
    container->addSubview(right);
    return container;
}

// Splits the list at commas and drops blank pieces, so "a.png, ,b.png" gives two names. An empty
// result is not remembered as such; the configuration is read again on the next call.
const std::vector<std::string>& BackgroundView::randomImageNames() {
    if (randomImageNames_.empty()) {
        if (auto list = ConfigLook().string(kScopeShop, combinedKey("RandomImgs", prefix_))) {
            size_t start = 0;
            while (true) {
                size_t comma = list->find(',', start);
                std::string part = trimmedImageName(list->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                if (!part.empty()) randomImageNames_.push_back(part);
                // Must come before start moves on: npos + 1 wraps to 0, and the loop would begin
                // the list again without end.
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
    }
    return randomImageNames_;
}

// Each element draws three numbers, in the order picture, x, y, after the one findView may have
// drawn for a numbered picture; a replaced random source has to deliver them in that order. The
// same picture can come up twice, and as the point is its centre, it may reach beyond the edges.
void BackgroundView::addRandomElements() {
    const auto& names = randomImageNames();
    if (names.empty()) return;
    for (int i = 0; i < 2; ++i) {
        auto view = imageViewNamed(combinedKey("RandomImgs", prefix_), names[randomIndexBelow(names.size())]);
        double x = backgroundRandom() * bounds().size.width;
        double y = backgroundRandom() * bounds().size.height;
        view->setCenter(platform::CGPointMake(x, y));
        addSubview(view);
    }
}

}  // namespace config
