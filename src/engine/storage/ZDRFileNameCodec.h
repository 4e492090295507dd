#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// File names of the file store's objects, made from key identifiers that come from the sync server.
//
// A plain identifier (printable ASCII without "/", not "." or "..", not starting with "%", at most
// kMaxPlainLength bytes) is its own file name, as it always was. Every other identifier is written as "%"
// followed by the identifier with each byte outside [A-Za-z0-9_=&,+@~-] as "%XX" (hex). The result cannot
// leave the directory, cannot be mistaken for a plain name (those never start with "%"), and decodes back.
// An encoded name longer than one file name may be is cut into components of kMaxPlainLength bytes separated
// by "/": the caller joins the components after its fixed directory levels before decoding.
namespace filename {

inline constexpr size_t kMaxPlainLength = 200;  // leaves room for ".dat" and a temporary suffix

std::string encode(std::string_view identifier);
// `name` is the encoded text with the chunk separators removed (see `join`) and without the extension;
// nullopt when it is not something `encode` makes.
std::optional<std::string> decode(std::string_view name);
// Removes the "/" separators of a chunked name.
std::string join(std::string_view chunkedName);

// The two bucket directory names of an identifier: the UTF-16 code units summed up to the first sum of
// 1296 or more, then sum mod 36 and (sum div 36) mod 36, each as one digit of 0-9a-z.
std::string bucketPath(std::string_view identifier);  // "d1/d2"

}  // namespace filename
}  // namespace engine
