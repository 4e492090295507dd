#pragma once
// Private to the UI layer: poppler (PDF pages) and zbar (codes in pictures), loaded when first used instead of
// at every start. With their own dependencies they are a quarter of the shared libraries the program would
// otherwise load before main, and a start shows no PDF it has not kept rendered and reads no code. Includes
// third-party headers, so only sources include it.
#include <dlfcn.h>
#include <poppler.h>
#include <zbar.h>
#include <initializer_list>
#include <string>
#include "platform/Log.h"

namespace platform::lazy {

// The library's file by its usual names (the runtime name first, then the development link); none, logged once
// by the caller, when neither loads.
inline void* openLibrary(std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL)) return handle;
    return nullptr;
}

template <typename F>
bool bind(void* handle, F& function, const char* name) {
    function = reinterpret_cast<F>(::dlsym(handle, name));
    return function != nullptr;
}

// Opens the library and binds its calls (bindAll(handle, calls) answers whether every one was found); none,
// with the reason logged, when it cannot be loaded or lacks a call. Called once for each set of calls.
template <typename Calls, typename BindAll>
const Calls* loadCalls(std::initializer_list<const char*> names, const char* what, BindAll bindAll) {
    static Calls loaded;
    void* handle = openLibrary(names);
    if (handle && bindAll(handle, loaded)) return &loaded;
    const char* reason = ::dlerror();
    log::write(LogLevel::Error, std::string(what) + " could not be loaded: " + (reason ? reason : "?"));
    return nullptr;
}

struct PopplerCalls {
    decltype(&poppler_document_new_from_bytes) documentNewFromBytes = nullptr;
    decltype(&poppler_document_get_n_pages) documentGetNPages = nullptr;
    decltype(&poppler_document_get_page) documentGetPage = nullptr;
    decltype(&poppler_page_get_crop_box) pageGetCropBox = nullptr;
    decltype(&poppler_page_render) pageRender = nullptr;
};

// Loaded once, from any thread; none when poppler cannot be loaded (logged once).
inline const PopplerCalls* popplerCalls() {
    static const PopplerCalls* calls = loadCalls<PopplerCalls>(
        {"libpoppler-glib.so.8", "libpoppler-glib.so"}, "PDF: poppler", [](void* handle, PopplerCalls& c) {
            return bind(handle, c.documentNewFromBytes, "poppler_document_new_from_bytes") &&
                   bind(handle, c.documentGetNPages, "poppler_document_get_n_pages") &&
                   bind(handle, c.documentGetPage, "poppler_document_get_page") &&
                   bind(handle, c.pageGetCropBox, "poppler_page_get_crop_box") &&
                   bind(handle, c.pageRender, "poppler_page_render");
        });
    return calls;
}

struct ZbarCalls {
    decltype(&zbar::zbar_image_scanner_create) scannerCreate = nullptr;
    decltype(&zbar::zbar_image_scanner_destroy) scannerDestroy = nullptr;
    decltype(&zbar::zbar_image_scanner_set_config) scannerSetConfig = nullptr;
    decltype(&zbar::zbar_image_create) imageCreate = nullptr;
    decltype(&zbar::zbar_image_destroy) imageDestroy = nullptr;
    decltype(&zbar::zbar_image_set_format) imageSetFormat = nullptr;
    decltype(&zbar::zbar_image_set_size) imageSetSize = nullptr;
    decltype(&zbar::zbar_image_set_data) imageSetData = nullptr;
    decltype(&zbar::zbar_scan_image) scanImage = nullptr;
    decltype(&zbar::zbar_image_first_symbol) imageFirstSymbol = nullptr;
    decltype(&zbar::zbar_symbol_next) symbolNext = nullptr;
    decltype(&zbar::zbar_get_symbol_name) symbolName = nullptr;
    decltype(&zbar::zbar_symbol_get_type) symbolGetType = nullptr;
    decltype(&zbar::zbar_symbol_get_data) symbolGetData = nullptr;
    decltype(&zbar::zbar_symbol_get_data_length) symbolGetDataLength = nullptr;
};

// Loaded once, from any thread; none when zbar cannot be loaded (logged once).
inline const ZbarCalls* zbarCalls() {
    static const ZbarCalls* calls = loadCalls<ZbarCalls>(
        {"libzbar.so.0", "libzbar.so"}, "Codes: zbar", [](void* handle, ZbarCalls& c) {
            return bind(handle, c.scannerCreate, "zbar_image_scanner_create") &&
                   bind(handle, c.scannerDestroy, "zbar_image_scanner_destroy") &&
                   bind(handle, c.scannerSetConfig, "zbar_image_scanner_set_config") &&
                   bind(handle, c.imageCreate, "zbar_image_create") &&
                   bind(handle, c.imageDestroy, "zbar_image_destroy") &&
                   bind(handle, c.imageSetFormat, "zbar_image_set_format") &&
                   bind(handle, c.imageSetSize, "zbar_image_set_size") &&
                   bind(handle, c.imageSetData, "zbar_image_set_data") &&
                   bind(handle, c.scanImage, "zbar_scan_image") &&
                   bind(handle, c.imageFirstSymbol, "zbar_image_first_symbol") &&
                   bind(handle, c.symbolNext, "zbar_symbol_next") &&
                   bind(handle, c.symbolName, "zbar_get_symbol_name") &&
                   bind(handle, c.symbolGetType, "zbar_symbol_get_type") &&
                   bind(handle, c.symbolGetData, "zbar_symbol_get_data") &&
                   bind(handle, c.symbolGetDataLength, "zbar_symbol_get_data_length");
        });
    return calls;
}

}  // namespace platform::lazy
