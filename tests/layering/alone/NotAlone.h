#pragma once
// Planted for the CTest headers.catches_header_not_alone: it uses std::string without including <string>, so it
// compiles only after a header that did (as in a unity batch), never on its own.
inline std::string notAlone() { return "not alone"; }
