#include "assets/themed_resource.h"

#include <utility>

namespace kestrin {

ENG_REGISTER(ThemedResource)
ENG_REGISTER(CampaignResource)
ENG_REGISTER(TimedResource)

namespace {
// Registers one property per field name, each reading and writing its slot of `values`.
template <class T, size_t... I>
void bind_fields(eng::ClassBuilder<T>& b, std::index_sequence<I...>) {
    ((b.property(T::FIELDS[I], &T::template get_slot<I>, &T::template set_slot<I>).class_name = "Resource"),
     ...);
}
template <class T>
void bind_fields(eng::ClassBuilder<T>& b) {
    bind_fields(b, std::make_index_sequence<T::FIELDS.size()>());
}

template <class T>
eng::Ref<eng::Resource> field_of(const T& self, const std::string& name) {
    for (size_t i = 0; i < T::FIELDS.size(); ++i)
        if (name == T::FIELDS[i]) return self.values[i];
    return nullptr;
}
template <class T>
void set_field_of(T& self, const std::string& name, eng::Ref<eng::Resource> value) {
    // An unknown name changes nothing. The names within a FIELDS array are distinct, so value is
    // moved from at most once.
    for (size_t i = 0; i < T::FIELDS.size(); ++i)
        if (name == T::FIELDS[i]) self.values[i] = std::move(value);
}
}  // namespace

void ThemedResource::bind(eng::ClassBuilder<ThemedResource>& b) {
    bind_fields(b);
}
void CampaignResource::bind(eng::ClassBuilder<CampaignResource>& b) {
    bind_fields(b);
}
void TimedResource::bind(eng::ClassBuilder<TimedResource>& b) {
    bind_fields(b);
}

eng::Ref<eng::Resource> ThemedResource::get_field(const std::string& n) const {
    return field_of(*this, n);
}
eng::Ref<eng::Resource> CampaignResource::get_field(const std::string& n) const {
    return field_of(*this, n);
}
eng::Ref<eng::Resource> TimedResource::get_field(const std::string& n) const {
    return field_of(*this, n);
}
void ThemedResource::set_field(const std::string& n, eng::Ref<eng::Resource> v) {
    set_field_of(*this, n, std::move(v));
}
void CampaignResource::set_field(const std::string& n, eng::Ref<eng::Resource> v) {
    set_field_of(*this, n, std::move(v));
}
void TimedResource::set_field(const std::string& n, eng::Ref<eng::Resource> v) {
    set_field_of(*this, n, std::move(v));
}

}  // namespace kestrin
