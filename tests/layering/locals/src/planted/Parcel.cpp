// Planted: file-local helpers of one source of a batched library.
#include <iosfwd>
#include <string>

namespace {

// Overloaded by Label.cpp's weight(double): a call there could resolve here once both share a batch.
int weight(const std::string& parcel) { return static_cast<int>(parcel.size()); }

// Written alike in Label.cpp: a second definition there fails to compile, which is loud, so it is allowed.
bool empty(const std::string& text) { return text.empty(); }

struct Parcel {
    int weight() const { return 1; }  // a member of the same name is no file-local function
};

// googletest's printer, one per printed type, looked up by argument type: left out.
void PrintTo(const Parcel&, std::ostream*) {}

}  // namespace

static std::string trimmed(std::string text) { return text; }

int parcelWeight(const std::string& parcel) { return weight(parcel) + Parcel().weight() + (empty(trimmed(parcel)) ? 0 : 1); }
