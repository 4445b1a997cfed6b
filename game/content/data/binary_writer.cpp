// The encoder. One counter numbers objects, strings and libraries in the order they are first met;
// objects wait in a first-in-first-out queue and are written one after another, each member that
// is an object written as a reference to its number. This is the order the format's original
// writer used, and the digests of settings files depend on it byte for byte.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "game/content/data/binary_serializer.h"
#include "game/content/data/nrbf_format.h"
#include "game/content/data/scratch_lease.h"
#include "game/content/data/utf8.h"

namespace CommonTypes::Utils {
namespace {

using namespace Schema;
using namespace Nrbf;

// Object identity (an address) to its number in the stream: open addressing, linear probing.
class IdentityMap {
 public:
  IdentityMap() : slots_(64) {}

  // The number stored for key, or 0 after storing id for it.
  int32_t FindOrInsert(const void* key, int32_t id) {
    if ((count_ + 1) * 2 > slots_.size()) Rehash();
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.Key == key) return slot.Id;
      if (!slot.Key) {
        slot = {key, id};
        ++count_;
        return 0;
      }
    }
  }

 private:
  struct Slot {
    const void* Key = nullptr;
    int32_t Id = 0;
  };
  static std::size_t Hash(const void* key) {
    return static_cast<std::size_t>((reinterpret_cast<uintptr_t>(key) >> 3) * 0x9E3779B97F4A7C15ull >> 20);
  }
  void Rehash() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (!slot.Key) continue;
      std::size_t i = Hash(slot.Key) & mask;
      while (slots_[i].Key) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

// The encoder's output buffer and queue, kept by each thread for its next encoding so that a
// large file is not written into memory fresh from the system (a page fault per page) each time.
// Kept only while no larger than kKeepBytes.
struct WriterScratch {
  static constexpr std::size_t kKeepBytes = std::size_t{8} << 20;
  struct Pending {
    ClassId Cls;
    const void* Object;
    int32_t Id;
  };
  std::vector<uint8_t> Out;
  std::vector<Pending> Queue;
  bool InUse = false;

  void Release() {
    Queue.clear();
    if (Out.capacity() + Queue.capacity() * sizeof(Pending) > kKeepBytes) Out = {}, Queue = {};
  }
};

class Writer {
 public:
  // Writes into out (from its start, keeping its capacity), or into the thread's own buffer when
  // out is null; Bytes() is the result.
  explicit Writer(std::vector<uint8_t>* out)
      : out_(out ? out : &scratch_->Out), next_(out_->data()), end_(out_->data() + out_->size()) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Run(ClassId root_class, const void* root);
  std::span<const uint8_t> Bytes() const { return {out_->data(), static_cast<std::size_t>(next_ - out_->data())}; }

  // Members and slots.
  void Value(int32_t v) { Int32(v); }
  void Value(int16_t v) { Raw16(static_cast<uint16_t>(v)); }
  void Value(uint16_t v) { Raw16(v); }
  void Value(bool v) { Byte(v ? 1 : 0); }
  void Value(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Raw32(bits);
  }
  void Value(const Text& text);
  template <class R>
  void Value(const std::shared_ptr<R>& record);

  template <class R>
  void WriteRecord(const R& record, int32_t id);
  template <class E>
  void WriteList(const List<E>& list, int32_t id);
  template <class E>
  void WriteArray(const ItemsArray<E>& array, int32_t id);

 private:
  using Pending = WriterScratch::Pending;

  int32_t NextId() {
    if (next_id_ == std::numeric_limits<int32_t>::max()) throw BinaryEncodeError("too many objects to number");
    return next_id_++;
  }
  // An object's number; a new object takes the next number and joins the queue. An object held
  // by one reference only (use count 1) is reached from this member alone and cannot come again,
  // so it skips the identity table: in a typical file that is nearly every object.
  int32_t Reference(ClassId cls, const void* object, bool only_reference) {
    if (!only_reference) {
      const int32_t seen = ids_.FindOrInsert(object, next_id_);
      if (seen != 0) return seen;
    }
    const int32_t id = NextId();
    queue_.push_back({cls, object, id});
    return id;
  }
  void RegisterLibrary(Library library) {
    if (library == Library::SYSTEM) return;
    int32_t& id = library_ids_[static_cast<std::size_t>(library)];
    if (id != 0) return;
    id = NextId();
    Byte(BINARY_LIBRARY);
    Int32(id);
    String(LibraryFullName(library));
  }
  int32_t LibraryId(Library library) const { return library_ids_[static_cast<std::size_t>(library)]; }
  // The first object of a class carries the class's member names and types; later ones name it.
  bool ClassWithIdFor(ClassId cls, int32_t id) {
    int32_t& meta = class_meta_[static_cast<std::size_t>(cls)];
    if (meta == 0) {
      meta = id;
      return false;
    }
    Byte(CLASS_WITH_ID);
    Int32(id);
    Int32(meta);
    return true;
  }
  void NullRun(int64_t run) {
    if (run == 1) {
      Byte(OBJECT_NULL);
    } else if (run <= 255) {
      Byte(OBJECT_NULL_MULTIPLE256);
      Byte(static_cast<uint8_t>(run));
    } else {
      Byte(OBJECT_NULL_MULTIPLE);
      Int32(static_cast<int32_t>(run));
    }
  }

  // The output: written through a pointer into a buffer that grows by doubling.
  uint8_t* Space(std::size_t n) {
    if (static_cast<std::size_t>(end_ - next_) < n) [[unlikely]]
      Grow(n);
    uint8_t* p = next_;
    next_ += n;
    return p;
  }
  [[gnu::noinline]] void Grow(std::size_t n) {
    const std::size_t used = static_cast<std::size_t>(next_ - out_->data());
    out_->resize(std::max({out_->size() * 2, used + n, std::size_t{4096}}));
    next_ = out_->data() + used;
    end_ = out_->data() + out_->size();
  }
  void Byte(uint8_t b) { *Space(1) = b; }
  void Raw16(uint16_t v) {
    uint8_t* p = Space(2);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
  void Raw32(uint32_t v) {
    uint8_t* p = Space(4);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
  }
  void Int32(int32_t v) { Raw32(static_cast<uint32_t>(v)); }
  // A length-prefixed string: its UTF-8 length in 7-bit groups, then the bytes.
  void String(std::string_view s) {
    if (s.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) throw BinaryEncodeError("string too long to encode");
    uint8_t prefix[5];
    std::size_t n = 0;
    auto length = static_cast<uint32_t>(s.size());
    do {
      uint8_t b = length & 0x7F;
      length >>= 7;
      prefix[n++] = length ? (b | 0x80) : b;
    } while (length);
    uint8_t* p = Space(n + s.size());
    std::memcpy(p, prefix, n);
    if (!s.empty()) std::memcpy(p + n, s.data(), s.size());
  }
  void CheckedString(std::string_view s) {
    const auto* data = reinterpret_cast<const uint8_t*>(s.data());
    const std::size_t bad = FirstInvalidUtf8(data, s.size());
    if (bad != s.size()) throw BinaryEncodeError("string is not valid UTF-8 at byte " + std::to_string(bad));
    String(s);
  }

  ScratchLease<WriterScratch> scratch_;
  std::vector<uint8_t>* out_;
  uint8_t* next_;  // where the next byte goes
  uint8_t* end_;   // the end of the buffer
  IdentityMap ids_;
  std::vector<Pending>& queue_ = scratch_->Queue;
  int32_t next_id_ = 1;
  std::array<int32_t, kLibraryCount> library_ids_{};
  std::array<int32_t, kClassCount> class_meta_{};
};

template <class F>
constexpr uint8_t PrimitiveCode() {
  if constexpr (std::is_same_v<F, bool>) return BOOLEAN;
  else if constexpr (std::is_same_v<F, int16_t>) return INT16;
  else if constexpr (std::is_same_v<F, uint16_t>) return UINT16;
  else if constexpr (std::is_same_v<F, int32_t>) return INT32;
  else if constexpr (std::is_same_v<F, float>) return SINGLE;
  else return 0;
}

template <class FieldT>
struct FieldValueType;
template <class R, class F>
struct FieldValueType<Field<R, F>> {
  using Type = F;
};

void Writer::Value(const Text& text) {
  if (!text) {
    Byte(OBJECT_NULL);
    return;
  }
  // As with objects: a string held by this member alone cannot have been written before.
  if (!text.IsOnlyReference()) {
    const int32_t seen = ids_.FindOrInsert(text.Identity(), next_id_);
    if (seen != 0) {
      Byte(MEMBER_REFERENCE);
      Int32(seen);
      return;
    }
  }
  const int32_t id = NextId();
  Byte(BINARY_OBJECT_STRING);
  Int32(id);
  CheckedString(*text);
}

template <class R>
void Writer::Value(const std::shared_ptr<R>& value) {
  if (!value) {
    Byte(OBJECT_NULL);
    return;
  }
  int32_t id;
  const bool only = value.use_count() == 1;
  if constexpr (IsList<R>::value) {
    id = Reference(ListIdOf<typename IsList<R>::Element>, value.get(), only);
  } else {
    const auto [cls, object] = RuntimeClass(*value);
    id = Reference(cls, object, only);
  }
  Byte(MEMBER_REFERENCE);
  Int32(id);
}

template <class R>
void Writer::WriteRecord(const R& record, int32_t id) {
  using Traits = RecordTraits<R>;
  RegisterLibrary(Traits::Lib);
  ForEachField<R>([&](const auto& field) {
    using F = typename FieldValueType<std::remove_cvref_t<decltype(field)>>::Type;
    if constexpr (IsRecordRef<F>) {
      const auto& value = record.*field.Member;
      RegisterLibrary(value ? ClassLibrary(RuntimeClass(*value).first) : RecordTraits<typename Pointee<F>::Type>::Lib);
    }
  });

  if (!ClassWithIdFor(Traits::Id, id)) {
    Byte(CLASS_WITH_MEMBERS_AND_TYPES);
    Int32(id);
    String(Traits::Name);
    Int32(static_cast<int32_t>(FieldCount<R>));
    ForEachField<R>([&](const auto& field) { String(field.Name); });
    ForEachField<R>([&](const auto& field) {
      using F = typename FieldValueType<std::remove_cvref_t<decltype(field)>>::Type;
      if constexpr (std::is_same_v<F, Text>) Byte(STRING);
      else if constexpr (IsListRef<F>) Byte(SYSTEM_CLASS);
      else if constexpr (IsRecordRef<F>) Byte(CLASS);
      else Byte(PRIMITIVE);
    });
    ForEachField<R>([&](const auto& field) {
      using F = typename FieldValueType<std::remove_cvref_t<decltype(field)>>::Type;
      if constexpr (std::is_same_v<F, Text>) {
      } else if constexpr (IsListRef<F>) {
        String(ClassName(ListIdOf<typename ListElementOf<F>::Type>));
      } else if constexpr (IsRecordRef<F>) {
        // The class of the value when there is one, as the original writer did.
        const auto& value = record.*field.Member;
        const ClassId cls = value ? RuntimeClass(*value).first : RecordTraits<typename Pointee<F>::Type>::Id;
        String(ClassName(cls));
        Int32(LibraryId(ClassLibrary(cls)));
      } else {
        static_assert(PrimitiveCode<F>() != 0, "field type has no binary encoding");
        Byte(PrimitiveCode<F>());
      }
    });
    Int32(LibraryId(Traits::Lib));
  }
  ForEachField<R>([&](const auto& field) { Value(record.*field.Member); });
}

template <class E>
void Writer::WriteList(const List<E>& list, int32_t id) {
  constexpr ClassId list_id = ListIdOf<E>;
  constexpr ClassId array_id = ArrayIdOf<E>;
  constexpr bool text = std::is_same_v<E, Text>;
  if constexpr (!text) RegisterLibrary(RecordTraits<typename Pointee<E>::Type>::Lib);
  if (!ClassWithIdFor(list_id, id)) {
    Byte(SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES);
    Int32(id);
    String(ClassName(list_id));
    Int32(3);
    String("_items");
    String("_size");
    String("_version");
    Byte(text ? STRING_ARRAY : CLASS);
    Byte(PRIMITIVE);
    Byte(PRIMITIVE);
    if constexpr (!text) {
      String(ClassName(array_id));
      Int32(LibraryId(ClassLibrary(array_id)));
    }
    Byte(INT32);
    Byte(INT32);
  }
  if (!list.Items()) throw BinaryEncodeError("list without a slot array");
  Byte(MEMBER_REFERENCE);
  Int32(Reference(array_id, list.Items().get(), list.Items().use_count() == 1));
  Int32(list.Count());
  Int32(list.Version());
}

template <class E>
void Writer::WriteArray(const ItemsArray<E>& array, int32_t id) {
  constexpr ClassId array_id = ArrayIdOf<E>;
  if (array.Length < 0 || array.Slots.size() > static_cast<std::size_t>(array.Length))
    throw BinaryEncodeError("list slot array holds more slots than its length");
  if constexpr (std::is_same_v<E, Text>) {
    Byte(ARRAY_SINGLE_STRING);
    Int32(id);
    Int32(array.Length);
  } else {
    using R = typename Pointee<E>::Type;
    RegisterLibrary(RecordTraits<R>::Lib);
    Byte(BINARY_ARRAY);
    Int32(id);
    Byte(ARRAY_SINGLE);
    Int32(1);
    Int32(array.Length);
    Byte(CLASS);
    String(RecordTraits<R>::Name);
    Int32(LibraryId(ClassLibrary(array_id)));
  }
  int64_t run = 0;
  for (const E& slot : array.Slots) {
    if (!slot) {
      ++run;
      continue;
    }
    if (run) NullRun(run);
    run = 0;
    Value(slot);
  }
  run += array.Length - static_cast<int64_t>(array.Slots.size());
  if (run) NullRun(run);
}

using WriteFn = void (*)(Writer&, const void*, int32_t);

template <class... Rs, class... Es>
constexpr std::array<WriteFn, kClassCount> MakeWriteTable(TypeList<Rs...>, TypeList<Es...>) {
  return {[](Writer& w, const void* p, int32_t id) { w.WriteRecord(*static_cast<const Rs*>(p), id); }...,
          [](Writer& w, const void* p, int32_t id) { w.WriteList(*static_cast<const List<Es>*>(p), id); }...,
          [](Writer& w, const void* p, int32_t id) { w.WriteArray(*static_cast<const ItemsArray<Es>*>(p), id); }...};
}
constexpr auto kWriteTable = MakeWriteTable(BinaryRecords{}, ListElements{});

void Writer::Run(ClassId root_class, const void* root) {
  if (!IsRecordClass(root_class) || !root) throw BinaryEncodeError("the root must be a settings record");
  const int32_t root_id = NextId();
  ids_.FindOrInsert(root, root_id);
  Byte(SERIALIZED_STREAM_HEADER);
  Int32(root_id);
  Int32(-1);
  Int32(1);
  Int32(0);
  queue_.push_back({root_class, root, root_id});
  for (std::size_t i = 0; i < queue_.size(); ++i) {
    const Pending next = queue_[i];
    kWriteTable[static_cast<std::size_t>(next.Cls)](*this, next.Object, next.Id);
  }
  Byte(MESSAGE_END);
}

}  // namespace

std::vector<uint8_t> BinarySerializer::Encode(ClassId root_class, const void* obj) {
  Writer writer(nullptr);
  writer.Run(root_class, obj);
  const auto bytes = writer.Bytes();
  return {bytes.begin(), bytes.end()};
}

void BinarySerializer::Encode(ClassId root_class, const void* obj, std::vector<uint8_t>& out) {
  Writer writer(&out);
  try {
    writer.Run(root_class, obj);
  } catch (...) {
    out.clear();
    throw;
  }
  out.resize(writer.Bytes().size());
}

}  // namespace CommonTypes::Utils
