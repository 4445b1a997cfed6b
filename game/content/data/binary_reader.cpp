// The decoder, in two passes.
//
// The first pass reads the stream into a flat graph: one node per object, array and string, with
// the member values and array slots that the records hold, references by number still as numbers.
// It is a loop over an explicit stack of open objects (no recursion), it checks every length
// against the bytes that remain before it sizes anything, and it notes whether the stream names
// any class outside the settings classes. Strings become their objects as they are read.
// References may point forward, so they are resolved only once the whole stream is read.
//
// The second pass turns the graph into records: it creates one C++ object per record and slot
// array node, then the lists, then fills the members by name, checking that each value has the
// type its field needs. Two references to one number become references to one object.
//
// Every object lives in the decoding's DecodeArena; the tables of both passes are kept by the
// thread for its next decoding (see Scratch), so a large file does not meet fresh memory twice.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/content/data/binary_serializer.h"
#include "game/content/data/decode_arena.h"
#include "game/content/data/nrbf_format.h"
#include "game/content/data/scratch_lease.h"
#include "game/content/data/utf8.h"

namespace CommonTypes::Utils {
namespace {

using namespace Schema;
using namespace Nrbf;

constexpr int16_t kOtherClass = -1;
constexpr uint32_t kEntryBit = 0x80000000u;  // marks a position in entries_ rather than values_

struct TypeInfo {
  uint8_t Binary = PRIMITIVE;
  uint8_t Primitive = 0;
};

struct Member {
  std::string_view Name;
  TypeInfo Type;
};

struct ClassMeta {
  int16_t Cls = kOtherClass;
  uint32_t FirstMember = 0;
  uint32_t MemberCount = 0;
  // Filled by the second pass on first use: the field each member sets, -1 when it is dropped.
  std::vector<int8_t> FieldOf;
  bool Mapped = false;
};

enum class NodeKind : uint8_t { CLASS, ARRAY, STRING };

struct Value {
  // REF: a reference by number (Ref becomes the node index once references are resolved).
  // NODE: an object written in place, whose node index Ref is known as it is read.
  enum Kind : uint8_t { NULL_VALUE, PRIM, REF, NODE };
  uint8_t Kind = NULL_VALUE;
  uint8_t Primitive = 0;
  int32_t Ref = 0;    // see REF and NODE
  uint64_t Bits = 0;  // a primitive's raw bits; for a reference, the offset it was read at
};

struct Node {
  NodeKind Kind = NodeKind::CLASS;
  bool OwnsMeta = false;  // a class record that carried its member names and types
  int16_t Cls = kOtherClass;
  int32_t Id = 0;
  uint32_t Offset = 0;
  uint32_t Meta = 0;   // classes
  uint32_t First = 0;  // classes: first value; arrays: first slot entry; strings: first byte
  uint32_t Count = 0;  // classes: members; arrays: slot entries; strings: bytes
  int32_t Length = 0;  // arrays: slots
};

struct SlotEntry {
  int32_t Index;
  CommonTypes::Utils::Value Value;
};

// What the decoding made for a node: the object, a pointer for filling it whoever holds it by
// then, and the references to it not yet handed out.
struct Made {
  std::shared_ptr<void> Object;
  void* Raw = nullptr;
  uint32_t Refs = 0;
};

struct Frame {
  uint32_t Node;
  uint32_t Next;
  uint32_t Count;
  uint32_t Values;  // classes: where the node's member values start
  uint32_t Types;   // classes: where its member types start
  TypeInfo Element;  // arrays: the element type
  bool Array;
};

const char* PrimitiveName(uint8_t p) {
  switch (p) {
    case BOOLEAN: return "Boolean";
    case BYTE: return "Byte";
    case CHAR: return "Char";
    case DECIMAL: return "Decimal";
    case DOUBLE: return "Double";
    case INT16: return "Int16";
    case INT32: return "Int32";
    case INT64: return "Int64";
    case SBYTE: return "SByte";
    case SINGLE: return "Single";
    case TIME_SPAN: return "TimeSpan";
    case DATE_TIME: return "DateTime";
    case UINT16: return "UInt16";
    case UINT32: return "UInt32";
    case UINT64: return "UInt64";
    default: return "unknown primitive";
  }
}

// Fixed sizes of primitives; 0 for Char and Decimal (variable) and for codes that are not values.
constexpr int PrimitiveSize(uint8_t p) {
  switch (p) {
    case BOOLEAN:
    case BYTE:
    case SBYTE: return 1;
    case INT16:
    case UINT16: return 2;
    case INT32:
    case UINT32:
    case SINGLE: return 4;
    case INT64:
    case UINT64:
    case DOUBLE:
    case TIME_SPAN:
    case DATE_TIME: return 8;
    default: return 0;
  }
}

bool IsValuePrimitive(uint8_t p) { return PrimitiveSize(p) != 0 || p == CHAR || p == DECIMAL; }

// (class name, library) -> settings class.
class KnownClasses {
 public:
  KnownClasses() {
    for (std::size_t i = 0; i < kClassCount; ++i) {
      const auto id = static_cast<ClassId>(i);
      by_library_[static_cast<std::size_t>(ClassLibrary(id))].push_back({ClassName(id), id});
    }
  }
  int16_t Find(std::string_view name, int library) const {
    if (library < 0) return kOtherClass;
    for (const auto& [known, id] : by_library_[static_cast<std::size_t>(library)])
      if (known == name) return static_cast<int16_t>(id);
    return kOtherClass;
  }

 private:
  std::array<std::vector<std::pair<std::string_view, ClassId>>, kLibraryCount> by_library_;
};

const KnownClasses& Known() {
  static const KnownClasses known;
  return known;
}

int LibraryFromName(std::string_view name) {
  for (std::size_t i = 1; i < kLibraryCount; ++i)
    if (LibraryFullName(static_cast<Library>(i)) == name) return static_cast<int>(i);
  return -1;
}

template <class T, class... Args>
std::shared_ptr<T> MakeIn(DecodeArena* arena, Args&&... args) {
  return std::allocate_shared<T>(ArenaAllocator<T>(arena), std::forward<Args>(args)...);
}

// The decoder's working tables. A 1 MB file needs some megabytes of them; a thread keeps its
// tables for the next file it decodes (a game start-up decodes several in a row) unless they have
// grown past kKeepBytes. Decoded objects are never kept here past the end of a decoding.
struct Scratch {
  static constexpr std::size_t kKeepBytes = std::size_t{8} << 20;

  std::vector<Member> Members;
  std::vector<ClassMeta> Metas;
  std::vector<Node> Nodes;
  std::vector<Made> Objects;
  std::vector<Value> Values;
  std::vector<SlotEntry> Entries;
  std::vector<Frame> Frames;
  std::vector<uint32_t> DenseIds;
  std::vector<uint32_t> RefValues;  // where the references by number are (kEntryBit: in entries)
  std::vector<uint32_t> ToBuild;      // records and slot arrays to build, in stream order
  std::vector<uint32_t> Lists;      // lists to build
  bool InUse = false;

  std::size_t Bytes() const {
    return Members.capacity() * sizeof(Member) + Metas.capacity() * sizeof(ClassMeta) + Nodes.capacity() * sizeof(Node) +
           Objects.capacity() * sizeof(Objects[0]) + Values.capacity() * sizeof(Value) + Entries.capacity() * sizeof(SlotEntry) +
           Frames.capacity() * sizeof(Frame) +
           (DenseIds.capacity() + RefValues.capacity() + ToBuild.capacity() + Lists.capacity()) * sizeof(uint32_t);
  }
  // After a decoding: emptied, and freed when grown past kKeepBytes.
  void Release() {
    Clear();
    if (Bytes() > kKeepBytes) *this = Scratch();
  }
  void Clear() {
    Members.clear();
    Metas.clear();
    Nodes.clear();
    Objects.clear();
    Values.clear();
    Entries.clear();
    Frames.clear();
    DenseIds.clear();
    RefValues.clear();
    ToBuild.clear();
    Lists.clear();
  }
};

class Builder;

class Reader {
 public:
  Reader(std::span<const uint8_t> bytes, const DecodeLimits& limits) : data_(bytes.data()), size_(bytes.size()), limits_(limits) {}

  DecodedRoot Run(ClassMask accept);

  [[noreturn]] void Fail(std::size_t offset, const std::string& problem) const { throw BinaryDecodeError(offset, problem); }

 private:
  friend class Builder;

  // The cursor. Checks are inline; building a message is kept off the hot path.
  std::size_t Remaining() const { return size_ - pos_; }
  [[noreturn, gnu::cold, gnu::noinline]] void FailEnd(std::size_t n, const char* what) const {
    Fail(pos_, std::string("stream ends inside ") + what + " (" + std::to_string(n) + " bytes needed, " + std::to_string(Remaining()) + " left)");
  }
  [[noreturn, gnu::cold, gnu::noinline]] void FailZero(std::size_t at, const char* what) const { Fail(at, std::string(what) + " is 0"); }
  void Need(std::size_t n, const char* what) const {
    if (Remaining() < n) [[unlikely]]
      FailEnd(n, what);
  }
  uint8_t U8(const char* what) {
    Need(1, what);
    return data_[pos_++];
  }
  uint64_t Raw(int size, const char* what) {
    Need(static_cast<std::size_t>(size), what);
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) v |= uint64_t{data_[pos_ + static_cast<std::size_t>(i)]} << (8 * i);
    pos_ += static_cast<std::size_t>(size);
    return v;
  }
  uint32_t U32(const char* what) {
    Need(4, what);
    const uint8_t* p = data_ + pos_;
    pos_ += 4;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }
  int32_t I32(const char* what) { return static_cast<int32_t>(U32(what)); }
  int32_t ObjectId(const char* what) {
    const std::size_t at = pos_;
    const int32_t id = I32(what);
    if (id == 0) [[unlikely]]
      FailZero(at, what);
    return id;
  }
  // A length-prefixed UTF-8 string.
  std::string_view LengthPrefixed(const char* what);
  int32_t NonNegative(const char* what) {
    const std::size_t at = pos_;
    const int32_t v = I32(what);
    if (v < 0) Fail(at, std::string(what) + " is negative (" + std::to_string(v) + ")");
    return v;
  }

  // The first pass.
  void Header();
  bool TopLevelRecord();
  void Library();
  TypeInfo AdditionalInfo(uint8_t binary, const char* what);
  uint32_t ClassRecord(uint8_t type, std::size_t offset);
  void ArrayRecord(uint8_t type, std::size_t offset);
  uint32_t StringRecord(std::size_t offset);
  void SkipPrimitive(uint8_t primitive);
  Value PrimitiveValue(uint8_t primitive);
  void Step();
  uint32_t AddNode(const Node& node);
  void PushFrame(const Frame& frame);
  void Resolve(Value& value);
  int32_t NodeOf(int32_t id) const;
  // The settings class of a name in a library; any other class marks the stream as foreign.
  int16_t Classify(std::string_view name, int library);

  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  const DecodeLimits& limits_;

  int32_t root_id_ = 0;
  std::unordered_map<int32_t, int> libraries_;  // library number -> Library, or -1
  ScratchLease<Scratch> scratch_;
  std::vector<Member>& members_ = scratch_->Members;
  std::vector<ClassMeta>& metas_ = scratch_->Metas;
  std::vector<Node>& nodes_ = scratch_->Nodes;
  // The object made for each node: strings as they are read, the rest by the second pass.
  std::vector<Made>& objects_ = scratch_->Objects;
  DecodeArena* arena_ = nullptr;
  std::vector<Value>& values_ = scratch_->Values;
  std::vector<SlotEntry>& entries_ = scratch_->Entries;
  std::vector<Frame>& frames_ = scratch_->Frames;
  std::vector<uint32_t>& dense_ids_ = scratch_->DenseIds;  // id -> node index + 1, for small positive ids
  std::unordered_map<int32_t, uint32_t> sparse_ids_;  // any other id -> node index
  std::vector<uint32_t>& ref_values_ = scratch_->RefValues;
  std::vector<uint32_t>& made_ = scratch_->ToBuild;
  std::vector<uint32_t>& lists_ = scratch_->Lists;
  std::size_t promised_ = 0;  // bytes the open objects' remaining members still need, at least
  bool other_class_ = false;
};

std::string_view Reader::LengthPrefixed(const char* what) {
  const std::size_t at = pos_;
  uint32_t length = 0;
  if (pos_ < size_ && data_[pos_] < 0x80) {
    // The usual case: a length under 128 in one byte.
    length = data_[pos_++];
  } else {
    for (int shift = 0;; shift += 7) {
      if (shift == 35) Fail(at, std::string("length of ") + what + " takes more than 5 bytes");
      const uint8_t b = U8(what);
      if (shift == 28 && b > 0x07) Fail(at, std::string("length of ") + what + " is beyond 2147483647");
      length |= uint32_t{b & 0x7Fu} << shift;
      if (!(b & 0x80)) break;
    }
  }
  if (length > Remaining())
    Fail(at, std::string(what) + " of " + std::to_string(length) + " bytes runs past the end of the stream (" +
                 std::to_string(Remaining()) + " left)");
  const uint8_t* begin = data_ + pos_;
  const std::size_t bad = FirstInvalidUtf8(begin, length);
  if (bad != length) Fail(pos_ + bad, std::string(what) + " is not valid UTF-8");
  pos_ += length;
  return {reinterpret_cast<const char*>(begin), length};
}

void Reader::Header() {
  const uint8_t type = U8("the header");
  if (type != SERIALIZED_STREAM_HEADER) Fail(0, "the stream does not start with a header record (record type " + std::to_string(type) + ")");
  root_id_ = ObjectId("the root object's number");
  I32("the header");
  const std::size_t version_at = pos_;
  const int32_t major = I32("the header");
  const int32_t minor = I32("the header");
  if (major != 1 || minor != 0) Fail(version_at, "unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
}

void Reader::Library() {
  const std::size_t at = pos_;
  const int32_t id = ObjectId("a library number");
  const std::string_view name = LengthPrefixed("a library name");
  if (!libraries_.emplace(id, LibraryFromName(name)).second) Fail(at, "library " + std::to_string(id) + " is declared twice");
}

int16_t Reader::Classify(std::string_view name, int library) {
  const int16_t known = Known().Find(name, library);
  if (known == kOtherClass) other_class_ = true;
  return known;
}

TypeInfo Reader::AdditionalInfo(uint8_t binary, const char* what) {
  TypeInfo info{binary, 0};
  const std::size_t at = pos_;
  switch (binary) {
    case PRIMITIVE:
    case PRIMITIVE_ARRAY:
      info.Primitive = U8(what);
      if (!IsValuePrimitive(info.Primitive)) Fail(at, std::string(what) + " has primitive type " + std::to_string(info.Primitive) + ", not a value type");
      break;
    case SYSTEM_CLASS: Classify(LengthPrefixed("a class name"), static_cast<int>(Library::SYSTEM)); break;
    case CLASS: {
      const std::string_view name = LengthPrefixed("a class name");
      const std::size_t library_at = pos_;
      const int32_t library = I32("a library number");
      const auto found = libraries_.find(library);
      if (found == libraries_.end()) Fail(library_at, "class " + std::string(name) + " names library " + std::to_string(library) + ", which is not declared before it");
      Classify(name, found->second);
      break;
    }
    case STRING:
    case OBJECT:
    case OBJECT_ARRAY:
    case STRING_ARRAY: break;
    default: Fail(at - 1, std::string(what) + " has unknown binary type " + std::to_string(binary));
  }
  return info;
}

uint32_t Reader::AddNode(const Node& node) {
  if (nodes_.size() >= limits_.MaxObjects) Fail(node.Offset, "more than " + std::to_string(limits_.MaxObjects) + " objects");
  const auto index = static_cast<uint32_t>(nodes_.size());
  const int32_t id = node.Id;
  // Numbers in a well-formed stream are small and dense, so most live in a table indexed by the
  // number, grown as needed; a number larger than the stream could hold objects goes to the map.
  if (id > 0 && static_cast<std::size_t>(id) >= dense_ids_.size() && static_cast<std::size_t>(id) <= size_)
    dense_ids_.resize(std::max<std::size_t>(static_cast<std::size_t>(id) + 1, dense_ids_.size() * 2), 0);
  bool fresh;
  if (id > 0 && static_cast<std::size_t>(id) < dense_ids_.size()) {
    fresh = dense_ids_[static_cast<std::size_t>(id)] == 0;
    if (fresh) dense_ids_[static_cast<std::size_t>(id)] = index + 1;
  } else {
    fresh = sparse_ids_.emplace(id, index).second;
  }
  if (!fresh) Fail(node.Offset + 1, "object number " + std::to_string(id) + " is used twice");
  nodes_.push_back(node);
  objects_.emplace_back();
  if (node.Cls >= 0 && node.Kind != NodeKind::STRING) (node.Kind == NodeKind::CLASS && IsListClass(static_cast<ClassId>(node.Cls)) ? lists_ : made_).push_back(index);
  return index;
}

int32_t Reader::NodeOf(int32_t id) const {
  if (id > 0 && static_cast<std::size_t>(id) < dense_ids_.size()) return static_cast<int32_t>(dense_ids_[static_cast<std::size_t>(id)]) - 1;
  const auto found = sparse_ids_.find(id);
  return found == sparse_ids_.end() ? -1 : static_cast<int32_t>(found->second);
}

void Reader::PushFrame(const Frame& frame) {
  if (frame.Count == 0) return;
  if (frames_.size() >= limits_.MaxNesting) Fail(nodes_[frame.Node].Offset, "objects nested more than " + std::to_string(limits_.MaxNesting) + " deep");
  if (!frame.Array) {
    // Each member still to come needs at least one byte: refuse a record whose members cannot fit.
    if (promised_ + frame.Count > Remaining())
      Fail(nodes_[frame.Node].Offset, "object with " + std::to_string(frame.Count) + " members does not fit in the " + std::to_string(Remaining()) + " bytes left");
    promised_ += frame.Count;
  }
  frames_.push_back(frame);
}

uint32_t Reader::ClassRecord(uint8_t type, std::size_t offset) {
  Node node;
  node.Kind = NodeKind::CLASS;
  node.Offset = static_cast<uint32_t>(offset);
  if (type == CLASS_WITH_ID) {
    node.Id = ObjectId("an object number");
    const std::size_t meta_at = pos_;
    const int32_t meta_id = ObjectId("a class reference");
    const int32_t meta_node = NodeOf(meta_id);
    if (meta_node < 0 || !nodes_[static_cast<std::size_t>(meta_node)].OwnsMeta)
      Fail(meta_at, "class reference " + std::to_string(meta_id) + " names no earlier object that carries member types");
    node.Meta = nodes_[static_cast<std::size_t>(meta_node)].Meta;
  } else if (type == CLASS_WITH_MEMBERS_AND_TYPES || type == SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES) {
    node.Id = ObjectId("an object number");
    const std::size_t name_at = pos_;
    const std::string_view name = LengthPrefixed("a class name");
    const std::size_t count_at = pos_;
    const int32_t count = NonNegative("a member count");
    // Every member takes at least a name length and a type byte.
    if (static_cast<std::size_t>(count) > Remaining() / 2)
      Fail(count_at, "member count " + std::to_string(count) + " cannot fit in the " + std::to_string(Remaining()) + " bytes left");
    ClassMeta meta;
    meta.FirstMember = static_cast<uint32_t>(members_.size());
    meta.MemberCount = static_cast<uint32_t>(count);
    members_.resize(members_.size() + static_cast<std::size_t>(count));
    Member* members = members_.data() + meta.FirstMember;
    for (int32_t i = 0; i < count; ++i) members[i].Name = LengthPrefixed("a member name");
    for (int32_t i = 0; i < count; ++i) {
      members[i].Type.Binary = U8("member types");
      if (members[i].Type.Binary > PRIMITIVE_ARRAY) Fail(pos_ - 1, "a member type has unknown binary type " + std::to_string(members[i].Type.Binary));
    }
    for (int32_t i = 0; i < count; ++i) members[i].Type = AdditionalInfo(members[i].Type.Binary, "a member type");
    int library = static_cast<int>(Library::SYSTEM);
    if (type == CLASS_WITH_MEMBERS_AND_TYPES) {
      const std::size_t library_at = pos_;
      const int32_t library_id = I32("a library number");
      const auto found = libraries_.find(library_id);
      if (found == libraries_.end()) Fail(library_at, "class " + std::string(name) + " names library " + std::to_string(library_id) + ", which is not declared before it");
      library = found->second;
    }
    meta.Cls = Classify(name, library);
    if (meta.Cls >= 0 && IsArrayClass(static_cast<ClassId>(meta.Cls))) Fail(name_at, "a class record names the array type " + std::string(name));
    node.Meta = static_cast<uint32_t>(metas_.size());
    node.OwnsMeta = true;
    metas_.push_back(std::move(meta));
  } else {
    Fail(offset, "record type " + std::to_string(type) + " (a class without member types) is not supported");
  }
  const ClassMeta& meta = metas_[node.Meta];
  node.Cls = meta.Cls;
  node.Count = meta.MemberCount;
  if (promised_ + node.Count > Remaining())
    Fail(offset, "object with " + std::to_string(node.Count) + " members does not fit in the " + std::to_string(Remaining()) + " bytes left");
  node.First = static_cast<uint32_t>(values_.size());
  values_.resize(values_.size() + node.Count);
  const uint32_t index = AddNode(node);
  PushFrame({index, 0, node.Count, node.First, meta.FirstMember, {}, false});
  return index;
}

void Reader::SkipPrimitive(uint8_t primitive) {
  if (primitive == DECIMAL) {
    LengthPrefixed("a decimal");
  } else if (primitive == CHAR) {
    const std::size_t at = pos_;
    const uint8_t lead = U8("a char");
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    Need(length - 1, "a char");
    if (FirstInvalidUtf8(data_ + at, length) != 0) Fail(at, "a char is not valid UTF-8");
    pos_ = at + length;
  } else {
    Raw(PrimitiveSize(primitive), PrimitiveName(primitive));
  }
}

Value Reader::PrimitiveValue(uint8_t primitive) {
  Value v;
  v.Kind = Value::PRIM;
  v.Primitive = primitive;
  const int size = PrimitiveSize(primitive);
  if (size == 4) {
    v.Bits = U32("a 32-bit value");
  } else if (size) {
    v.Bits = Raw(size, PrimitiveName(primitive));
  } else {
    SkipPrimitive(primitive);
  }
  return v;
}

void Reader::ArrayRecord(uint8_t type, std::size_t offset) {
  Node node;
  node.Kind = NodeKind::ARRAY;
  node.Offset = static_cast<uint32_t>(offset);
  node.Id = ObjectId("an object number");
  TypeInfo element;
  int64_t length = 0;
  const std::size_t length_at = pos_;
  if (type == BINARY_ARRAY) {
    const std::size_t kind_at = pos_;
    const uint8_t kind = U8("an array kind");
    if (kind > ARRAY_RECTANGULAR_OFFSET) Fail(kind_at, "unknown array kind " + std::to_string(kind));
    const std::size_t rank_at = pos_;
    const int32_t rank = I32("an array rank");
    const bool single = kind == ARRAY_SINGLE || kind == ARRAY_SINGLE_OFFSET;
    if (rank < 1 || rank > 32 || (single && rank != 1)) Fail(rank_at, "array rank " + std::to_string(rank) + " is not allowed");
    length = 1;
    for (int32_t i = 0; i < rank; ++i) {
      const std::size_t at = pos_;
      const int32_t dimension = NonNegative("an array length");
      length *= dimension;
      if (length > limits_.MaxArrayLength) Fail(at, "array of more than " + std::to_string(limits_.MaxArrayLength) + " slots");
    }
    if (kind >= ARRAY_SINGLE_OFFSET)
      for (int32_t i = 0; i < rank; ++i) I32("an array lower bound");
    element.Binary = U8("an array element type");
    if (element.Binary > PRIMITIVE_ARRAY) Fail(pos_ - 1, "an array element type has unknown binary type " + std::to_string(element.Binary));
    int16_t cls = kOtherClass;
    if (element.Binary == CLASS) {
      const std::string_view name = LengthPrefixed("a class name");
      const std::size_t library_at = pos_;
      const int32_t library_id = I32("a library number");
      const auto found = libraries_.find(library_id);
      if (found == libraries_.end()) Fail(library_at, "class " + std::string(name) + " names library " + std::to_string(library_id) + ", which is not declared before it");
      cls = Classify(name, found->second);
      element.Primitive = 0;
      // Only a plain one-dimensional array of a list element class is a list's slot array.
      if (kind == ARRAY_SINGLE && cls >= 0 && IsRecordClass(static_cast<ClassId>(cls))) {
        for (std::size_t i = static_cast<std::size_t>(ClassId::ARRAY_OF_TEXT); i < kClassCount; ++i) {
          const auto array_id = static_cast<ClassId>(i);
          if (!ElementIsText(array_id) && ElementRecord(array_id) == static_cast<ClassId>(cls)) node.Cls = static_cast<int16_t>(array_id);
        }
      }
    } else {
      element = AdditionalInfo(element.Binary, "an array element type");
      if (kind == ARRAY_SINGLE && element.Binary == STRING) node.Cls = static_cast<int16_t>(ClassId::ARRAY_OF_TEXT);
    }
  } else {
    length = NonNegative("an array length");
    if (length > limits_.MaxArrayLength) Fail(length_at, "array of more than " + std::to_string(limits_.MaxArrayLength) + " slots");
    if (type == ARRAY_SINGLE_PRIMITIVE) {
      const std::size_t at = pos_;
      element.Binary = PRIMITIVE;
      element.Primitive = U8("an array element type");
      if (!IsValuePrimitive(element.Primitive)) Fail(at, "array of primitive type " + std::to_string(element.Primitive) + ", not a value type");
    } else if (type == ARRAY_SINGLE_STRING) {
      element.Binary = STRING;
      node.Cls = static_cast<int16_t>(ClassId::ARRAY_OF_TEXT);
    } else {
      element.Binary = OBJECT;
    }
  }
  node.Length = static_cast<int32_t>(length);
  node.First = static_cast<uint32_t>(entries_.size());
  const uint32_t index = AddNode(node);
  if (element.Binary == PRIMITIVE) {
    // Arrays of primitives are never part of a settings record: check and skip their values.
    const int size = PrimitiveSize(element.Primitive);
    if (size) {
      Need(static_cast<std::size_t>(length) * static_cast<std::size_t>(size), "an array of primitives");
      pos_ += static_cast<std::size_t>(length) * static_cast<std::size_t>(size);
    } else {
      for (int64_t i = 0; i < length; ++i) SkipPrimitive(element.Primitive);
    }
    return;
  }
  PushFrame({index, 0, static_cast<uint32_t>(length), 0, 0, element, true});
}

uint32_t Reader::StringRecord(std::size_t offset) {
  Node node;
  node.Kind = NodeKind::STRING;
  node.Offset = static_cast<uint32_t>(offset);
  node.Id = ObjectId("an object number");
  const std::string_view text = LengthPrefixed("a string");
  node.First = static_cast<uint32_t>(text.data() - reinterpret_cast<const char*>(data_));
  node.Count = static_cast<uint32_t>(text.size());
  const uint32_t index = AddNode(node);
  objects_.back().Object = std::const_pointer_cast<std::string>(MakeIn<const std::string>(arena_, text));
  return index;
}

bool Reader::TopLevelRecord() {
  const std::size_t offset = pos_;
  const uint8_t type = U8("the next record (the stream has no message end)");
  switch (type) {
    case BINARY_LIBRARY: Library(); return true;
    case MESSAGE_END: return false;
    case CLASS_WITH_ID:
    case CLASS_WITH_MEMBERS_AND_TYPES:
    case SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES:
    case CLASS_WITH_MEMBERS:
    case SYSTEM_CLASS_WITH_MEMBERS: ClassRecord(type, offset); return true;
    case BINARY_OBJECT_STRING: StringRecord(offset); return true;
    case BINARY_ARRAY:
    case ARRAY_SINGLE_PRIMITIVE:
    case ARRAY_SINGLE_OBJECT:
    case ARRAY_SINGLE_STRING: ArrayRecord(type, offset); return true;
    case SERIALIZED_STREAM_HEADER: Fail(offset, "a second header record");
    case MEMBER_PRIMITIVE_TYPED:
    case MEMBER_REFERENCE:
    case OBJECT_NULL:
    case OBJECT_NULL_MULTIPLE256:
    case OBJECT_NULL_MULTIPLE: Fail(offset, "a member value (record type " + std::to_string(type) + ") outside any object");
    case METHOD_CALL:
    case METHOD_RETURN: Fail(offset, "a remote method call, not a settings file");
    default: Fail(offset, "unknown record type " + std::to_string(type));
  }
}

// Reads the next member value or array slot of the innermost open object.
void Reader::Step() {
  Frame& frame = frames_.back();
  const TypeInfo type = frame.Array ? frame.Element : members_[frame.Types + frame.Next].Type;
  const uint32_t value_index = frame.Values + frame.Next;
  const int32_t slot = static_cast<int32_t>(frame.Next);
  const bool array = frame.Array;
  const uint32_t left = frame.Count - frame.Next;
  if (!array) --promised_;

  auto store = [&](const Value& v) __attribute__((always_inline)) {
    if (array) {
      entries_.push_back({slot, v});
      ++nodes_[frames_.back().Node].Count;
    } else {
      values_[value_index] = v;
    }
  };

  if (type.Binary == PRIMITIVE) {
    store(PrimitiveValue(type.Primitive));
    ++frame.Next;
    return;
  }
  for (;;) {
    const std::size_t offset = pos_;
    const uint8_t record = U8("a member value");
    switch (record) {
      case BINARY_LIBRARY:
        Library();
        continue;
      case OBJECT_NULL:
        ++frame.Next;
        return;
      case OBJECT_NULL_MULTIPLE256:
      case OBJECT_NULL_MULTIPLE: {
        if (!array) Fail(offset, "a run of nulls among the members of an object");
        const int64_t run = record == OBJECT_NULL_MULTIPLE256 ? U8("a null count") : I32("a null count");
        if (run < 1 || run > left)
          Fail(offset, "a run of " + std::to_string(run) + " nulls where " + std::to_string(left) + " slots are left");
        frame.Next += static_cast<uint32_t>(run);
        return;
      }
      case MEMBER_REFERENCE: {
        Value v;
        v.Kind = Value::REF;
        v.Ref = ObjectId("a reference");
        v.Bits = offset;
        store(v);
        ref_values_.push_back(array ? static_cast<uint32_t>(entries_.size() - 1) | kEntryBit : value_index);
        ++frame.Next;
        return;
      }
      case BINARY_OBJECT_STRING: {
        Value v;
        v.Kind = Value::NODE;
        v.Bits = offset;
        v.Ref = static_cast<int32_t>(StringRecord(offset));
        ++objects_[static_cast<std::size_t>(v.Ref)].Refs;
        store(v);
        ++frame.Next;
        return;
      }
      case MEMBER_PRIMITIVE_TYPED: {
        const std::size_t at = pos_;
        const uint8_t primitive = U8("a primitive type");
        if (!IsValuePrimitive(primitive)) Fail(at, "primitive type " + std::to_string(primitive) + " is not a value type");
        store(PrimitiveValue(primitive));
        ++frame.Next;
        return;
      }
      case CLASS_WITH_ID:
      case CLASS_WITH_MEMBERS_AND_TYPES:
      case SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES:
      case CLASS_WITH_MEMBERS:
      case SYSTEM_CLASS_WITH_MEMBERS: {
        // An object written in place: it becomes the innermost open object.
        ++frame.Next;
        const std::size_t depth_before = frames_.size();
        const uint32_t child = ClassRecord(record, offset);
        Value v;
        v.Kind = Value::NODE;
        v.Bits = offset;
        v.Ref = static_cast<int32_t>(child);
        ++objects_[child].Refs;
        if (array) {
          Frame& outer = frames_[depth_before - 1];
          entries_.push_back({slot, v});
          ++nodes_[outer.Node].Count;
        } else {
          values_[value_index] = v;
        }
        return;
      }
      case BINARY_ARRAY:
      case ARRAY_SINGLE_PRIMITIVE:
      case ARRAY_SINGLE_OBJECT:
      case ARRAY_SINGLE_STRING: Fail(offset, "an array written in place of a member value (arrays must be referenced)");
      case MESSAGE_END: Fail(offset, "message end inside an object");
      default: Fail(offset, "unexpected record type " + std::to_string(record) + " for a member value");
    }
  }
}

// A reference by number becomes a reference to its node. (Objects written in place were counted
// as they were read.)
void Reader::Resolve(Value& value) {
  const int32_t node = NodeOf(value.Ref);
  if (node < 0) Fail(static_cast<std::size_t>(value.Bits), "reference to object " + std::to_string(value.Ref) + ", which the stream does not hold");
  value.Ref = node;
  ++objects_[static_cast<std::size_t>(node)].Refs;
}

// ---------------------------------------------------------------------------------------------
// The second pass.

template <class R>
std::shared_ptr<R> MakeBlank(DecodeArena* arena) {
  auto record = MakeIn<R>(arena);
  // A decoded record starts with every field empty, whatever its constructor would do.
  if constexpr (std::is_same_v<R, CommonTypes::Settings::LocaleData>) record->Data.reset();
  return record;
}

template <class FieldT>
struct FieldValueType;
template <class R, class F>
struct FieldValueType<Field<R, F>> {
  using Type = F;
};

class Builder {
 public:
  explicit Builder(Reader& reader)
      : r_(reader), arena_(reader.arena_), objects_(reader.objects_) {}

  void Build();
  const std::shared_ptr<void>& Object(uint32_t index) const { return objects_[index].Object; }

  template <class R>
  void CreateRecord(uint32_t index) {
    auto record = MakeBlank<R>(arena_);
    objects_[index].Raw = record.get();
    objects_[index].Object = std::move(record);
  }
  template <class E>
  void CreateArray(uint32_t index);
  template <class E>
  void CreateList(uint32_t index);
  template <class R>
  void FillRecord(uint32_t index);
  template <class E>
  void FillArray(uint32_t index);

  // Field assignment, with the type checks.
  void Assign(int32_t& f, const Value& v) { f = static_cast<int32_t>(static_cast<uint32_t>(Prim(v, INT32))); }
  void Assign(int16_t& f, const Value& v) { f = static_cast<int16_t>(static_cast<uint16_t>(Prim(v, INT16))); }
  void Assign(uint16_t& f, const Value& v) { f = static_cast<uint16_t>(Prim(v, UINT16)); }
  void Assign(bool& f, const Value& v) { f = Prim(v, BOOLEAN) != 0; }
  void Assign(float& f, const Value& v) {
    const auto bits = static_cast<uint32_t>(Prim(v, SINGLE));
    std::memcpy(&f, &bits, sizeof f);
  }
  void Assign(Text& f, const Value& v) {
    if (v.Kind == Value::NULL_VALUE) {
      f = Text();
      return;
    }
    const Node& target = Target(v, kAString);
    if (target.Kind != NodeKind::STRING) Mismatch(v, kAString, target);
    f = Text(std::static_pointer_cast<const std::string>(Take(static_cast<uint32_t>(v.Ref))));
  }
  template <class R>
  void Assign(std::shared_ptr<R>& f, const Value& v);

 private:
  uint64_t Prim(const Value& v, uint8_t primitive) {
    if (v.Kind != Value::PRIM || v.Primitive != primitive) [[unlikely]] {
      const std::string found = v.Kind == Value::PRIM ? PrimitiveName(v.Primitive) : v.Kind >= Value::REF ? "a reference" : "null";
      Fail(r_.nodes_[node_].Offset, std::string("expected ") + PrimitiveName(primitive) + ", found " + found);
    }
    return v.Bits;
  }
  // What a reference should point at: a string, or an object of a class (named only for messages).
  struct Expected {
    int Cls;  // -1: a string
    std::string_view Name() const { return Cls < 0 ? std::string_view("a string") : ClassName(static_cast<ClassId>(Cls)); }
  };
  static constexpr Expected kAString{-1};
  static constexpr Expected Of(ClassId id) { return {static_cast<int>(id)}; }

  const Node& Target(const Value& v, Expected expected) {
    if (v.Kind < Value::REF) [[unlikely]]
      NotAReference(v, expected);
    return r_.nodes_[static_cast<std::size_t>(v.Ref)];
  }
  [[noreturn, gnu::cold, gnu::noinline]] void NotAReference(const Value& v, Expected expected) {
    Fail(r_.nodes_[node_].Offset, "expected " + std::string(expected.Name()) + ", found " + (v.Kind == Value::PRIM ? PrimitiveName(v.Primitive) : "null"));
  }
  [[noreturn, gnu::cold, gnu::noinline]] void Mismatch(const Value& v, Expected expected_class, const Node& target) {
    const std::string_view expected = expected_class.Name();
    std::string found;
    if (target.Kind == NodeKind::STRING) found = "a string";
    else if (target.Cls >= 0) found = std::string(ClassName(static_cast<ClassId>(target.Cls)));
    else found = target.Kind == NodeKind::ARRAY ? "another array" : "another object";
    Fail(static_cast<std::size_t>(v.Bits), "reference to object " + std::to_string(target.Id) + ": expected " + std::string(expected) + ", found " + found);
  }
  [[noreturn]] void Fail(std::size_t offset, const std::string& problem) const {
    const Node& node = r_.nodes_[node_];
    std::string where = "object " + std::to_string(node.Id);
    if (node.Cls >= 0) where += " (" + std::string(ClassName(static_cast<ClassId>(node.Cls))) + ")";
    if (!member_.empty()) where += ", member " + std::string(member_);
    r_.Fail(offset, where + ": " + problem);
  }
  // Slots are kept up to the last one in use, and a run of nulls describes many in a few bytes;
  // so besides the limit, a stream may make at most 16 slots per byte of its own (64K at least).
  void UseSlots(std::size_t n) {
    slots_used_ += n;
    const std::size_t budget = std::min(r_.limits_.MaxSlots, std::max<std::size_t>(std::size_t{1} << 16, r_.size_ * 16));
    if (slots_used_ > budget) r_.Fail(r_.nodes_[node_].Offset, "more than " + std::to_string(budget) + " array slots in the stream");
  }
  // The record made for a node, as a reference to R (the node's class is R or derives from it).
  template <class R>
  std::shared_ptr<R> As(uint32_t index);
  const ClassMeta& Mapped(uint32_t meta_index, std::span<const std::string_view> fields) {
    const ClassMeta& meta = r_.metas_[meta_index];
    return meta.Mapped ? meta : MapNow(meta_index, fields);
  }
  const ClassMeta& MapNow(uint32_t meta_index, std::span<const std::string_view> fields);
  // A node's object for one more reference: moved out at the last one (saves a reference count
  // round trip per object, most are referenced once).
  std::shared_ptr<void> Take(uint32_t index) {
    Made& made = objects_[index];
    if (--made.Refs == 0) return std::move(made.Object);
    return made.Object;
  }

  Reader& r_;
  DecodeArena* arena_;
  std::vector<Made>& objects_;  // records, lists, arrays and strings
  std::size_t slots_used_ = 0;
  uint32_t node_ = 0;          // the node being built, for messages
  std::string_view member_;    // the member being set, for messages
};

template <class R>
std::shared_ptr<R> Builder::As(uint32_t index) {
  const ClassId cls = static_cast<ClassId>(r_.nodes_[index].Cls);
  std::shared_ptr<R> result;
  [&]<class... Ts>(TypeList<Ts...>) {
    auto cast = [&]<class D>(D*) {
      if constexpr (std::is_base_of_v<R, D>) {
        if (cls == RecordTraits<D>::Id) {
          result = std::static_pointer_cast<D>(Take(index));
          return true;
        }
      }
      return false;
    };
    (void)(cast(static_cast<Ts*>(nullptr)) || ...);
  }(BinaryRecords{});
  return result;
}

template <class R>
void Builder::Assign(std::shared_ptr<R>& f, const Value& v) {
  if (v.Kind == Value::NULL_VALUE) {
    f.reset();
    return;
  }
  if constexpr (IsList<R>::value) {
    constexpr ClassId want = ListIdOf<typename IsList<R>::Element>;
    const Node& target = Target(v, Of(want));
    if (target.Cls != static_cast<int16_t>(want)) Mismatch(v, Of(want), target);
    f = std::static_pointer_cast<R>(Take(static_cast<uint32_t>(v.Ref)));
  } else {
    constexpr ClassId want = RecordTraits<R>::Id;
    const Node& target = Target(v, Of(want));
    if (target.Kind != NodeKind::CLASS || target.Cls < 0 || !(DerivedMask<R> & MaskOf(static_cast<ClassId>(target.Cls))))
      Mismatch(v, Of(want), target);
    f = As<R>(static_cast<uint32_t>(v.Ref));
  }
}

// Which field each member of a class sets (or -1 to drop it), worked out once per class record.
const ClassMeta& Builder::MapNow(uint32_t meta_index, std::span<const std::string_view> fields) {
  ClassMeta& meta = r_.metas_[meta_index];
  meta.FieldOf.assign(meta.MemberCount, -1);
  uint32_t seen = 0;
  for (uint32_t i = 0; i < meta.MemberCount; ++i) {
    const std::string_view name = r_.members_[meta.FirstMember + i].Name;
    for (std::size_t f = 0; f < fields.size(); ++f) {
      if (fields[f] != name) continue;
      if (seen & (1u << f)) Fail(r_.nodes_[node_].Offset, "member " + std::string(name) + " appears twice in its class");
      seen |= 1u << f;
      meta.FieldOf[i] = static_cast<int8_t>(f);
    }
  }
  meta.Mapped = true;
  return meta;
}

template <class R>
struct RecordCodec {
  using Setter = void (*)(Builder&, R&, const Value&);
  static constexpr std::size_t N = FieldCount<R>;

  template <std::size_t I>
  static void Set(Builder& b, R& record, const Value& v) {
    constexpr auto field = std::get<I>(RecordTraits<R>::Fields);
    b.Assign(record.*(field.Member), v);
  }
  template <std::size_t... I>
  static constexpr std::array<Setter, N> MakeSetters(std::index_sequence<I...>) {
    return {&Set<I>...};
  }
  template <std::size_t... I>
  static constexpr std::array<std::string_view, N> MakeNames(std::index_sequence<I...>) {
    return {std::get<I>(RecordTraits<R>::Fields).Name...};
  }
  static constexpr std::array<Setter, N> Setters = MakeSetters(std::make_index_sequence<N>{});
  static constexpr std::array<std::string_view, N> Names = MakeNames(std::make_index_sequence<N>{});
};

template <class R>
void Builder::FillRecord(uint32_t index) {
  using Codec = RecordCodec<R>;
  const Node& node = r_.nodes_[index];
  node_ = index;
  const ClassMeta& meta = Mapped(node.Meta, Codec::Names);
  R& record = *static_cast<R*>(objects_[index].Raw);
  const Value* values = r_.values_.data() + node.First;
  for (uint32_t i = 0; i < node.Count; ++i) {
    const int8_t field = meta.FieldOf[i];
    if (field < 0) continue;
    member_ = Codec::Names[static_cast<std::size_t>(field)];
    // A branch per field, each with its assignment inlined.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((static_cast<std::size_t>(field) == I ? (Codec::template Set<I>(*this, record, values[i]), true) : false) || ...);
    }(std::make_index_sequence<Codec::N>{});
  }
  member_ = {};
}

template <class E>
void Builder::CreateArray(uint32_t index) {
  const Node& node = r_.nodes_[index];
  node_ = index;
  auto array = MakeIn<ItemsArray<E>>(arena_, node.Length);
  if (node.Count) {
    const std::size_t used = static_cast<std::size_t>(r_.entries_[node.First + node.Count - 1].Index) + 1;
    UseSlots(used);
    array->Slots.resize(used);
  }
  objects_[index].Raw = array.get();
  objects_[index].Object = std::move(array);
}

template <class E>
void Builder::FillArray(uint32_t index) {
  const Node& node = r_.nodes_[index];
  node_ = index;
  auto& array = *static_cast<ItemsArray<E>*>(objects_[index].Raw);
  for (uint32_t i = 0; i < node.Count; ++i) {
    const SlotEntry& entry = r_.entries_[node.First + i];
    Assign(array.Slots[static_cast<std::size_t>(entry.Index)], entry.Value);
  }
}

template <class E>
void Builder::CreateList(uint32_t index) {
  static constexpr std::array<std::string_view, 3> kMembers = {"_items", "_size", "_version"};
  const Node& node = r_.nodes_[index];
  node_ = index;
  const ClassMeta& meta = Mapped(node.Meta, kMembers);
  const Value* values = r_.values_.data() + node.First;
  const Value* items = nullptr;
  int32_t size = 0;
  int32_t version = 0;
  for (uint32_t i = 0; i < node.Count; ++i) {
    const int8_t field = meta.FieldOf[i];
    if (field < 0) continue;
    member_ = kMembers[static_cast<std::size_t>(field)];
    if (field == 0) items = &values[i];
    else Assign(field == 1 ? size : version, values[i]);
  }
  member_ = "_items";
  constexpr ClassId array_id = ArrayIdOf<E>;
  if (!items || items->Kind == Value::NULL_VALUE) Fail(node.Offset, "a list without its slot array");
  const Node& target = Target(*items, Of(array_id));
  if (target.Cls != static_cast<int16_t>(array_id)) Mismatch(*items, Of(array_id), target);
  auto array = std::static_pointer_cast<ItemsArray<E>>(Take(static_cast<uint32_t>(items->Ref)));
  member_ = "_size";
  if (size < 0 || size > array->Length)
    Fail(node.Offset, "count " + std::to_string(size) + " outside the slot array's length " + std::to_string(array->Length));
  if (array->Slots.size() < static_cast<std::size_t>(size)) UseSlots(static_cast<std::size_t>(size) - array->Slots.size());
  member_ = {};
  auto list = MakeIn<List<E>>(arena_, std::move(array), size, version);
  objects_[index].Raw = list.get();
  objects_[index].Object = std::move(list);
}

using BuildFn = void (*)(Builder&, uint32_t);

struct BuildTable {
  std::array<BuildFn, kClassCount> Create{};
  std::array<BuildFn, kClassCount> Fill{};
};

template <class R>
void CreateRecordFn(Builder& b, uint32_t i) { b.CreateRecord<R>(i); }
template <class E>
void CreateListFn(Builder& b, uint32_t i) { b.CreateList<E>(i); }
template <class E>
void CreateArrayFn(Builder& b, uint32_t i) { b.CreateArray<E>(i); }
template <class R>
void FillRecordFn(Builder& b, uint32_t i) { b.FillRecord<R>(i); }
template <class E>
void FillListFn(Builder&, uint32_t) {}  // a list is complete once created
template <class E>
void FillArrayFn(Builder& b, uint32_t i) { b.FillArray<E>(i); }

template <class... Rs, class... Es>
constexpr BuildTable MakeBuildTable(TypeList<Rs...>, TypeList<Es...>) {
  return {{&CreateRecordFn<Rs>..., &CreateListFn<Es>..., &CreateArrayFn<Es>...},
          {&FillRecordFn<Rs>..., &FillListFn<Es>..., &FillArrayFn<Es>...}};
}
constexpr BuildTable kBuild = MakeBuildTable(BinaryRecords{}, ListElements{});

void Builder::Build() {
  const auto& nodes = r_.nodes_;
  // Slot arrays and records in stream order, so that objects the encoder and the game
  // walk one after the other lie next to each other in memory; then the lists, which take their
  // slot arrays (written after them) as they are made.
  for (const uint32_t i : r_.made_) kBuild.Create[static_cast<std::size_t>(nodes[i].Cls)](*this, i);
  for (const uint32_t i : r_.lists_) kBuild.Create[static_cast<std::size_t>(nodes[i].Cls)](*this, i);
  for (const uint32_t i : r_.made_) kBuild.Fill[static_cast<std::size_t>(nodes[i].Cls)](*this, i);
}

DecodedRoot Reader::Run(ClassMask accept) {
  if (size_ > std::numeric_limits<uint32_t>::max()) Fail(0, "stream too large");
  // Decoded objects take about three times the bytes that describe them; the arena adds chunks
  // when a stream needs more.
  ArenaHold hold(DecodeArena::Create(std::min<std::size_t>(size_ * 3, std::size_t{1} << 20)));
  arena_ = hold.Arena();
  // Room for what a typical settings file of this size holds, so the tables rarely grow.
  nodes_.reserve(size_ / 16 + 16);
  objects_.reserve(size_ / 16 + 16);
  values_.reserve(size_ / 8 + 16);
  entries_.reserve(size_ / 32 + 16);
  Header();
  while (true) {
    if (frames_.empty()) {
      if (!TopLevelRecord()) break;
      continue;
    }
    Frame& frame = frames_.back();
    if (frame.Next == frame.Count) {
      frames_.pop_back();
      continue;
    }
    Step();
  }
  if (pos_ != size_) Fail(pos_, std::to_string(size_ - pos_) + " bytes after the message end");

  if (entries_.size() >= kEntryBit || values_.size() >= kEntryBit) Fail(0, "stream too large");
  for (const uint32_t at : ref_values_) Resolve(at & kEntryBit ? entries_[at & ~kEntryBit].Value : values_[at]);
  const int32_t root = NodeOf(root_id_);
  if (root < 0) Fail(1, "the root object " + std::to_string(root_id_) + " is not in the stream");

  // A stream that names any class outside the settings classes yields no record.
  if (other_class_) return {};
  const Node& root_node = nodes_[static_cast<std::size_t>(root)];
  ++objects_[static_cast<std::size_t>(root)].Refs;  // the caller's reference: the root is never moved out
  // Only a record is a root: a list or array at the root is a root of another class.
  if (root_node.Kind != NodeKind::CLASS || root_node.Cls < 0 || !IsRecordClass(static_cast<ClassId>(root_node.Cls)) ||
      !(accept & MaskOf(static_cast<ClassId>(root_node.Cls))))
    return {};

  Builder builder(*this);
  builder.Build();
  return {static_cast<ClassId>(root_node.Cls), builder.Object(static_cast<uint32_t>(root))};
}

}  // namespace

DecodedRoot BinarySerializer::Decode(std::span<const uint8_t> bytes, ClassMask accept, const DecodeLimits& limits) {
  if (bytes.empty()) return {};
  return Reader(bytes, limits).Run(accept);
}

}  // namespace CommonTypes::Utils
