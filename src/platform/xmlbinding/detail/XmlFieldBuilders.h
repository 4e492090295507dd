/*
 * Turns a pointer to a data member, given as a template argument, into an XmlField whose access
 * functions no longer show the member's type. Because the member is fixed at compile time, those
 * functions need no captures. Value and enumeration fields hand out the member's raw address,
 * while object fields leave that slot null and supply a put and a collect function instead.
 */
#pragma once
// Builders of the field tables; used only by the define pass of the binding tables.
#include <memory>
#include <type_traits>
#include <vector>
#include "platform/xmlbinding/XmlBinding.h"

namespace platform::xmlbinding {

template <class T>
struct MemberTraits;
template <class C, class V>
struct MemberTraits<V C::*> {
    using Class = C;
    using Value = V;
};

// The address carries no type, so the caller must go by the field's form and kind. The static_cast
// is unchecked: m must really be a C. For an inherited member, C is the class that declares it.
template <auto M>
void* memberAddress(XmlObject& m) {
    using C = typename MemberTraits<decltype(M)>::Class;
    return &(static_cast<C&>(m).*M);
}

// The class a table names as base: none for the root class of a family.
template <class B>
const XmlClass* baseOf() {
    // Decided at compile time: a B without messageClass() gives null instead of failing to build.
    if constexpr (requires { B::messageClass(); })
        return &B::messageClass();
    else
        return nullptr;
}

template <auto M>
XmlField valueField(const char* key, const char* xml, XmlForm form, XmlKind kind) {
    return XmlField{key, xml, form, kind, nullptr, nullptr, &memberAddress<M>, nullptr, nullptr};
}

template <auto M>
XmlField enumField(const char* key, const char* xml, XmlForm form, const XmlEnumTable* table) {
    return XmlField{key, xml, form, XmlKind::Enumeration, table, nullptr, &memberAddress<M>, nullptr, nullptr};
}

template <auto M>
XmlField childField(const char* key, const char* xml) {
    using C = typename MemberTraits<decltype(M)>::Class;
    using T = typename MemberTraits<decltype(M)>::Value::element_type;
    // An object of another type casts to null, and that null replaces whatever the member held.
    auto put = [](XmlObject& m, XmlObjectPtr v) { static_cast<C&>(m).*M = std::dynamic_pointer_cast<T>(v); };
    auto collect = [](const XmlObject& m, std::vector<XmlObjectPtr>& out) {
        if (const auto& p = static_cast<const C&>(m).*M) out.push_back(p);
    };
    // Takes the address of T::messageClass without calling it, so classes may contain themselves
    // or each other without their tables building one another endlessly.
    return XmlField{key, xml, XmlForm::Element, XmlKind::Object, nullptr, &T::messageClass, nullptr, put, collect};
}

template <auto M>
XmlField listField(const char* key, const char* xml) {
    using C = typename MemberTraits<decltype(M)>::Class;
    using T = typename MemberTraits<decltype(M)>::Value::value_type::element_type;
    auto put = [](XmlObject& m, XmlObjectPtr v) {
        // Unlike a single child, an object of another type is dropped and the list stays as it
        // was.
        if (auto typed = std::dynamic_pointer_cast<T>(v)) (static_cast<C&>(m).*M).push_back(std::move(typed));
    };
    auto collect = [](const XmlObject& m, std::vector<XmlObjectPtr>& out) {
        for (const auto& p : static_cast<const C&>(m).*M)
            if (p) out.push_back(p);
    };
    return XmlField{key, xml, XmlForm::List, XmlKind::Object, nullptr, &T::messageClass, nullptr, put, collect};
}

}  // namespace platform::xmlbinding
