#pragma once
// Builders of the field tables; used only by the define pass of the message tables.
#include <memory>
#include <type_traits>
#include <vector>
#include "webservice/SoapMessage.h"

namespace webservice::detail {

template <class T>
struct MemberTraits;
template <class C, class V>
struct MemberTraits<V C::*> {
    using Class = C;
    using Value = V;
};

template <auto M>
void* memberAddress(SoapMessage& m) {
    using C = typename MemberTraits<decltype(M)>::Class;
    return &(static_cast<C&>(m).*M);
}

template <class B>
const SoapClass* baseOf() {
    if constexpr (std::is_same_v<B, SoapMessage>)
        return nullptr;
    else
        return &B::messageClass();
}

template <auto M>
SoapField valueField(const char* key, const char* xml, SoapForm form, SoapKind kind) {
    return SoapField{key, xml, form, kind, nullptr, nullptr, &memberAddress<M>, nullptr, nullptr};
}

template <auto M>
SoapField enumField(const char* key, const char* xml, SoapForm form, const SoapEnumTable* table) {
    return SoapField{key, xml, form, SoapKind::Enumeration, table, nullptr, &memberAddress<M>, nullptr, nullptr};
}

template <auto M>
SoapField childField(const char* key, const char* xml) {
    using C = typename MemberTraits<decltype(M)>::Class;
    using T = typename MemberTraits<decltype(M)>::Value::element_type;
    auto put = [](SoapMessage& m, SoapMessagePtr v) { static_cast<C&>(m).*M = std::dynamic_pointer_cast<T>(v); };
    auto collect = [](const SoapMessage& m, std::vector<SoapMessagePtr>& out) {
        if (const auto& p = static_cast<const C&>(m).*M) out.push_back(p);
    };
    return SoapField{key, xml, SoapForm::Element, SoapKind::Message, nullptr, &T::messageClass, nullptr, put, collect};
}

template <auto M>
SoapField listField(const char* key, const char* xml) {
    using C = typename MemberTraits<decltype(M)>::Class;
    using T = typename MemberTraits<decltype(M)>::Value::value_type::element_type;
    auto put = [](SoapMessage& m, SoapMessagePtr v) {
        if (auto typed = std::dynamic_pointer_cast<T>(v)) (static_cast<C&>(m).*M).push_back(std::move(typed));
    };
    auto collect = [](const SoapMessage& m, std::vector<SoapMessagePtr>& out) {
        for (const auto& p : static_cast<const C&>(m).*M)
            if (p) out.push_back(p);
    };
    return SoapField{key, xml, SoapForm::List, SoapKind::Message, nullptr, &T::messageClass, nullptr, put, collect};
}

}  // namespace webservice::detail
