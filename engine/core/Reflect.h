#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneEvent.h"
#include "engine/math/Math.h"

namespace engine {

class Object;

// Visits the fields of a component or record by name. One visitor reads a template into the fields,
// another writes the fields out (the inspector, copies of live objects). A reader leaves a field that is
// absent from its data as it is.
class Reflector {
public:
    virtual ~Reflector() = default;

    virtual void value(std::string_view name, bool& v) = 0;
    virtual void value(std::string_view name, int& v) = 0;
    virtual void value(std::string_view name, float& v) = 0;
    virtual void value(std::string_view name, std::string& v) = 0;
    virtual void value(std::string_view name, Vec2& v) = 0;
    virtual void value(std::string_view name, Vec3& v) = 0;
    virtual void value(std::string_view name, Vec4& v) = 0;
    virtual void value(std::string_view name, Quat& v) = 0;
    virtual void value(std::string_view name, SceneEvent& v) = 0;

    // A reference to an object or component in the same tree (remapped on copies).
    virtual void reference(std::string_view name, Object*& target) = 0;
    // An asset by resource path; `type` tells the reader which loader to use.
    virtual void asset(std::string_view name, std::shared_ptr<Asset>& a, AssetType type) = 0;

    // Lists: beginList returns the number of elements to visit (the reader's count, or the current size
    // for a writer), or -1 when the list is absent; each element is then visited with an empty name.
    virtual int beginList(std::string_view name, int currentSize) = 0;
    virtual void endList() = 0;
    // Records: false when absent (the reader then skips the record's fields).
    virtual bool beginRecord(std::string_view name) = 0;
    virtual void endRecord() = 0;

    // A reader calls this for a value its data holds but the field cannot take; writers ignore it.
    virtual void reject(std::string_view name, std::string_view why) {}

    // A reader that holds a list of integers or colours whole may fill it at once and return true;
    // false visits the elements one by one as for any list.
    virtual bool wholeList(std::string_view name, std::vector<int>& items) { return false; }
    virtual bool wholeList(std::string_view name, std::vector<Color>& items) { return false; }

    template <class E>
    void enumeration(std::string_view name, E& e) {
        int v = static_cast<int>(e);
        value(name, v);
        e = static_cast<E>(v);
    }

    // An enumeration whose values are exactly `allowed`; any other number is rejected and the field
    // keeps what it held.
    template <class E>
    void enumeration(std::string_view name, E& e, std::initializer_list<E> allowed) {
        int v = static_cast<int>(e);
        value(name, v);
        for (E candidate : allowed) {
            if (static_cast<int>(candidate) == v) {
                e = candidate;
                return;
            }
        }
        reject(name, "value " + std::to_string(v) + " is out of range");
    }

    template <class T>
    void reference(std::string_view name, Ref<T>& ref) {
        Object* o = ref.get();
        reference(name, o);
        ref = Ref<T>(dynamic_cast<T*>(o));
    }

    template <class A>
    void asset(std::string_view name, std::shared_ptr<A>& a) {
        std::shared_ptr<Asset> base = a;
        asset(name, base, A::kAssetType);
        a = std::dynamic_pointer_cast<A>(base);
    }

    template <class R>
    void record(std::string_view name, R& r) {
        if (beginRecord(name)) {
            r.reflect(*this);
            endRecord();
        }
    }

    template <class T>
    void list(std::string_view name, std::vector<T>& items) {
        if constexpr (std::is_same_v<T, int> || std::is_same_v<T, Color>)
            if (wholeList(name, items)) return;
        const int n = beginList(name, static_cast<int>(items.size()));
        if (n < 0) return;
        items.resize(static_cast<size_t>(n));
        for (T& item : items) element(item);
        endList();
    }

private:
    template <class T>
    void element(T& item) {
        if constexpr (requires { item.reflect(*this); }) {
            record("", item);
        } else if constexpr (requires { this->reference("", item); }) {
            reference("", item);
        } else if constexpr (requires { this->asset("", item); }) {
            asset("", item);
        } else if constexpr (std::is_enum_v<T>) {
            enumeration("", item);
        } else {
            value("", item);
        }
    }
};

}  // namespace engine
