// Planted: file-local helpers of another source of the same library.
#include <iosfwd>
#include <string>

namespace {

double weight(double grams) { return grams / 1000; }

bool empty(const std::string& label) { return label.empty(); }

void PrintTo(double, std::ostream*) {}

}  // namespace

// Overloads Parcel.cpp's static trimmed(std::string).
static std::string trimmed(const char* text) { return text; }

double labelWeight(const std::string& label) { return empty(trimmed(label.c_str())) ? 0 : weight(1.0); }
