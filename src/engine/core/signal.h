// Signals: typed broadcasts that code connects to with functions, and that scene files reach by
// name. A connection made with a target object dies with that object. Emission works on a copy
// of the connection list, so handlers may connect, disconnect or free things while it runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/variant.h"

namespace eng {

enum ConnectFlags : uint32_t {
    CONNECT_DEFERRED = 1,  // the call runs at the next flush of deferred calls, not during emit
    CONNECT_PERSIST = 2,   // kept when the scene is saved (informational)
    CONNECT_ONE_SHOT = 4,  // disconnected before its first call
};

// True when the object with this id is alive (defined in object.cpp).
bool object_alive(ObjectID id);
// Queues a call for the next flush of deferred calls (defined in message_queue.cpp).
void queue_deferred_call(std::function<void()> fn);

template <class T, class = void>
struct VariantTraits;

class SignalBase {
public:
    SignalBase() = default;
    SignalBase(const SignalBase&) = delete;
    SignalBase& operator=(const SignalBase&) = delete;
    virtual ~SignalBase() = default;

    // Connects a function taking the signal's arguments as an Array. target (0 for none) ties
    // the connection's life to that object. `tag` identifies name-based connections.
    uint64_t connect_array(ObjectID target, std::function<void(const Array&)> fn, uint32_t flags = 0,
                           std::string tag = "");
    bool disconnect(uint64_t connection);
    // Removes every connection to target (with the given tag, when not empty).
    void disconnect_target(ObjectID target, const std::string& tag = "");
    void disconnect_all();
    bool is_connected(uint64_t connection) const;
    bool is_connected_to(ObjectID target, const std::string& tag = "") const;
    // Number of live connections.
    size_t connection_count() const;
    // Emits with arguments given as an Array (converted to the typed arguments when needed).
    virtual void emit_array(const Array& args) = 0;
    virtual size_t arg_count() const = 0;

protected:
    struct Connection {
        uint64_t id = 0;
        ObjectID target = 0;
        uint32_t flags = 0;
        std::string tag;
        bool removed = false;
        std::function<void(const Array&)> array_fn;
        std::shared_ptr<void> typed_fn;  // std::function<void(A...)> of the typed signal
    };
    uint64_t add(std::shared_ptr<Connection> c);
    // Live connections in connection order; one-shot ones are taken out of the list (not marked
    // removed) so they run this once.
    std::vector<std::shared_ptr<Connection>> begin_emit();
    static bool target_alive(const Connection& c) { return c.target == 0 || object_alive(c.target); }

    std::vector<std::shared_ptr<Connection>> connections_;
    // The size at which `add` next drops dead connections: twice what was left alive the last
    // time, so a signal with thousands of listeners is not scanned on every connection.
    size_t prune_at_ = 16;
    static uint64_t next_id();
};

template <class... A>
class Signal : public SignalBase {
public:
    using Fn = std::function<void(A...)>;

    // Connects fn; target (may be null) ties the connection's life to that object.
    template <class O>
    uint64_t connect(const O* target, Fn fn, uint32_t flags = 0);
    uint64_t connect(Fn fn, uint32_t flags = 0) { return connect_typed(0, std::move(fn), flags); }
    // Connects a member function of target.
    template <class O>
    uint64_t connect(O* target, void (O::*method)(A...), uint32_t flags = 0) {
        return connect(target, Fn([target, method](A... a) { (target->*method)(a...); }), flags);
    }

    void emit(A... args) {
        auto list = begin_emit();
        for (auto& c : list) {
            if (c->removed) continue;
            if (!target_alive(*c)) continue;
            if (c->flags & CONNECT_DEFERRED) {
                auto held = c;
                std::tuple<std::decay_t<A>...> copy(args...);
                queue_deferred_call([held, copy]() {
                    if (!target_alive(*held)) return;
                    std::apply([&](const auto&... a) { call_one(*held, a...); }, copy);
                });
            } else {
                call_one(*c, args...);
            }
        }
    }
    void operator()(A... args) { emit(args...); }

    void emit_array(const Array& args) override { emit_array_impl(args, std::index_sequence_for<A...>()); }
    size_t arg_count() const override { return sizeof...(A); }

private:
    uint64_t connect_typed(ObjectID target, Fn fn, uint32_t flags) {
        auto c = std::make_shared<Connection>();
        c->target = target;
        c->flags = flags;
        c->typed_fn = std::make_shared<Fn>(std::move(fn));
        return add(std::move(c));
    }
    template <class... B>
    static void call_one(const Connection& c, const B&... args) {
        if (c.typed_fn)
            (*static_cast<Fn*>(c.typed_fn.get()))(args...);
        else if (c.array_fn)
            c.array_fn(Array{to_variant_arg(args)...});
    }
    template <class X>
    static Variant to_variant_arg(const X& x);
    template <size_t... I>
    void emit_array_impl(const Array& args, std::index_sequence<I...>);
};

}  // namespace eng
