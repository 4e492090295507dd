#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Folds UTF-8 text into the search alphabet: digits, a-z, ":;<=>?@[\]^_`{|}~" and "#". Upper-case ASCII
// becomes lower case, accented Latin letters (U+00C0 to U+017F) lose their accents, every other well-formed
// non-ASCII character becomes one "#", and the ASCII bytes 0 to 47 and 0x7F are dropped. Dropped too, as signs
// between or on letters: the soft hyphen (U+00AD), the combining accents (U+0300 to U+036F), the hyphens
// U+2010 and U+2011 and the typographic apostrophes (U+2018, U+2019). "|" survives, so record texts can join
// fields with it.
//
// Malformed UTF-8 (stray continuation bytes, overlong forms, surrogates, code points above U+10FFFF, a
// sequence cut short by the end of the source or by another lead byte) folds to nothing, byte by byte; the
// source is never read at or past `length`.
//
// The destination must hold `length + 1` bytes; the output is never longer than the source has characters
// and is always ended with a zero byte, which is not counted. Returns the number of bytes written.
int normalizeSearchText(const char* source, int length, char* destination);

// The same into a string.
std::string normalizeSearchText(std::string_view source);
