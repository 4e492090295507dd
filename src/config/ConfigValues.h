#pragma once
#include <string>

namespace config {

// A colour of the configuration: components from 0 to 1.
struct Color {
    double red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const Color&) const = default;
};

// A font of the configuration: one of the system fonts or a font by name, with a size in points.
struct Font {
    enum class Kind { System, BoldSystem, ItalicSystem, Named };
    Kind kind = Kind::System;
    std::string name;  // for Named
    double size = 0;
    bool operator==(const Font&) const = default;

    // By the configuration's type text: "systemFont", "boldSystemFont", "italicSystemFont", else a font name.
    static Font fromType(const std::string& type, double size);
};

struct ZDRShopConfigPoint {
    float x = 0, y = 0;
    bool operator==(const ZDRShopConfigPoint&) const = default;
};

struct ZDRShopConfigRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ZDRShopConfigRect&) const = default;
};

}  // namespace config
