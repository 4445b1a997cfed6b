/*
 * Answers questions about a ClassId at run time: its name, its library and, for lists and arrays,
 * the class of the elements. The names are put together once, on first use, from RecordTraits and
 * then stay in a static table, which the returned views point into. The id arithmetic rests on
 * records, lists and arrays forming three blocks in that order, the last two sorted alike. The
 * assertions at the end stop the build when the record order or the mask width no longer fits.
 */
#include "game/content/data/record_schema.h"

#include <array>
#include <string>

namespace CommonTypes::Schema {
namespace {

constexpr std::size_t kListCount = 7;
constexpr std::size_t kFirstList = static_cast<std::size_t>(ClassId::LIST_OF_TEXT);
constexpr std::size_t kFirstArray = static_cast<std::size_t>(ClassId::ARRAY_OF_TEXT);

// The record class of each list element, in ListElements order; FloatPair stands for "text".
constexpr std::array<ClassId, kListCount> kElementRecords = {ClassId::FLOAT_PAIR,     ClassId::STR_PAIR,       ClassId::LOCALE_ENTRY,
                                                             ClassId::LEVEL_INFO,     ClassId::OBSTACLE_INFO,  ClassId::LEVEL_PACK_META,
                                                             ClassId::SETTINGS_META};

template <class... Ts>
std::array<std::pair<std::string_view, Library>, kRecordClassCount> RecordNames(TypeList<Ts...>) {
  return {std::pair{RecordTraits<Ts>::Name, RecordTraits<Ts>::Lib}...};
}

struct NameTable {
  std::array<std::string, kClassCount> Names;
  std::array<Library, kClassCount> Libraries{};

  NameTable() {
    const auto records = RecordNames(BinaryRecords{});
    for (std::size_t i = 0; i < kRecordClassCount; ++i) {
      Names[i] = std::string(records[i].first);
      Libraries[i] = records[i].second;
    }
    // Runs after the records, because the name of a list or array is built from its element's
    // finished entry.
    for (std::size_t i = 0; i < kListCount; ++i) {
      std::string element;
      Library element_library = Library::SYSTEM;
      if (i == 0) {
        element = "System.String";
      } else {
        const auto record = static_cast<std::size_t>(kElementRecords[i]);
        element = Names[record];
        element_library = Libraries[record];
      }
      Names[kFirstList + i] = "System.Collections.Generic.List`1[[" + element + ", " + std::string(LibraryFullName(element_library)) + "]]";
      Libraries[kFirstList + i] = Library::SYSTEM;
      Names[kFirstArray + i] = i == 0 ? std::string("System.String[]") : element + "[]";
      Libraries[kFirstArray + i] = element_library;
    }
  }
};

const NameTable& Names() {
  static const NameTable table;
  return table;
}

}  // namespace

std::string_view ClassName(ClassId id) { return Names().Names[static_cast<std::size_t>(id)]; }
Library ClassLibrary(ClassId id) { return Names().Libraries[static_cast<std::size_t>(id)]; }
bool ElementIsText(ClassId id) { return id == ClassId::LIST_OF_TEXT || id == ClassId::ARRAY_OF_TEXT; }
ClassId ElementRecord(ClassId id) {
  const auto i = static_cast<std::size_t>(id);
  // Gives FLOAT_PAIR for texts, so callers ask ElementIsText first.
  return kElementRecords[IsListClass(id) ? i - kFirstList : i - kFirstArray];
}
// LIST_OF_LEVEL_INFO is 20, so 20 - 17 + 24 = 27, ARRAY_OF_LEVEL_INFO.
ClassId ArrayOfList(ClassId list_id) { return static_cast<ClassId>(static_cast<std::size_t>(list_id) - kFirstList + kFirstArray); }

}  // namespace CommonTypes::Schema

namespace CommonTypes::Schema {
namespace {

template <class... Ts>
constexpr bool RecordOrderMatchesIds(TypeList<Ts...>) {
  std::size_t i = 0;
  // The fold goes left to right, so i is the position of each record in the list.
  return ((static_cast<std::size_t>(RecordTraits<Ts>::Id) == i++) && ...);
}
static_assert(RecordOrderMatchesIds(BinaryRecords{}), "BinaryRecords must list the records in ClassId order");
// A ClassMask has one bit per class, and a shift past its width would be undefined.
static_assert(sizeof(ClassMask) * 8 >= kClassCount);

}  // namespace
}  // namespace CommonTypes::Schema
