/*
 * Requests the high-score table and builds its rows by copying a template. Init shows the loading
 * part and starts the request; the answer goes to OnGetHighScoreResponse, which clears old rows
 * and adds the new ones. A player found in the table gets a second row in a separate container;
 * otherwise ShowPlayerEstimate fills that container with an estimated place. Both ways store the
 * place in the save manager, if there is one, and end in ShowTable.
 */
#include "game/ui/high_score_panel.h"

#include <memory>
#include <type_traits>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "game/content/data/json_wrapper.h"
#include "game/content/save_manager.h"
#include "game/core/game.h"
#include "game/net/server_manager.h"
#include "game/ui/base_panel_fields.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(HighScorePanel) {
  DescribeBasePanelFields(r);
  r.Field("LoadingContainer", &HighScorePanel::LoadingContainer);
  r.Field("Viewport", &HighScorePanel::Viewport);
  r.Field("ViewsContainer", &HighScorePanel::ViewsContainer);
  r.Field("EntryViewTemplate", &HighScorePanel::EntryViewTemplate);
  r.Field("PlayerHighScoreContainer", &HighScorePanel::PlayerHighScoreContainer);
  r.Field("EmptyContainer", &HighScorePanel::EmptyContainer);
}

namespace {

void SetShown(engine::Transform* t, bool shown) {
  if (t) t->GetObject().SetActive(shown);
}

}  // namespace

void HighScorePanel::Init() {
  if (engine::Button* close = CloseButton.Get()) close->OnClick.Add(this, [this] { Close(); });
  // The template is a row object itself, so it is hidden to keep it from showing as an entry.
  if (HighScoreEntryView* row = EntryViewTemplate.Get()) row->GetObject().SetActive(false);
  SetShown(LoadingContainer.Get(), true);
  SetShown(Viewport.Get(), false);
  SetShown(EmptyContainer.Get(), false);
  ServerManager* server = Game::Exist() ? Game::Instance()->ServerManager.Get() : nullptr;
  if (!server) return;
  // The answer can arrive after the panel has been closed. The callback therefore holds a Ref
  // instead of this, and a late answer is dropped when Get returns null.
  engine::Ref<HighScorePanel> self = this;
  StartRoutine(server->GetHighScore([self](std::optional<std::string> data) {
    if (HighScorePanel* panel = self.Get()) panel->OnGetHighScoreResponse(std::move(data), std::nullopt);
  }));
}

void HighScorePanel::OnGetHighScoreResponse(std::optional<std::string> DataString, std::optional<std::string> Name) {
  (void)Name;
  // Each answer shows the table afresh: rows and notices of an earlier answer go.
  ClearRows();
  SetShown(EmptyContainer.Get(), false);
  // No data counts as an empty table: the notice appears together with the player's estimated row.
  if (!DataString || DataString->empty()) {
    SetShown(EmptyContainer.Get(), true);
    ShowPlayerEstimate();
    return;
  }
  std::vector<std::shared_ptr<BrannocTypeDefs::User::HighScore>> rows;
  try {
    // The parser is given an object with an Items field, so the server's text is wrapped first:
    // [a,b] becomes {"Items":[a,b]}.
    if (auto parsed = JsonWrapper::FromJson<BrannocTypeDefs::User::HighScore>("{\"Items\":" + *DataString + "}")) rows = std::move(*parsed);
  } catch (const std::exception& e) {
    engine::Log::Error("Can't parse the high-score table: " + std::string(e.what()));
    // With no rows left the loop below does nothing, and the panel goes on to the player's
    // estimate.
    rows.clear();
  }
  Game* game = Game::Exist() ? Game::Instance() : nullptr;
  // An id of 0 means that no player is known, so a record with id 0 is never marked as the
  // player's.
  const int64_t player_id = game && game->User ? game->User->Id : 0;
  int player_place = 0;
  std::shared_ptr<BrannocTypeDefs::User::HighScore> player_entry;
  for (size_t i = 0; i < rows.size(); ++i) {
    // A null record gets no row but still uses up its place: if the second of three is null,
    // places 1 and 3 are shown.
    if (!rows[i]) continue;
    const int place = int(i) + 1;
    const bool is_player = player_id != 0 && rows[i]->Id == player_id;
    CreateRow(ViewsContainer.Get(), place, *rows[i], is_player);
    // The first match sets the place; a later record with the same id is only coloured as the
    // player's.
    if (is_player && !player_entry) {
      player_place = place;
      player_entry = rows[i];
    }
  }
  if (!player_entry) {
    ShowPlayerEstimate();
    return;
  }
  // Overwrites an earlier estimate, so a later EstimatePlace starts from the real place.
  if (SaveManager* save = game ? game->SaveManager.Get() : nullptr) save->SetHighScorePlace(player_place);
  CreateRow(PlayerHighScoreContainer.Get(), player_place, *player_entry, true);
  ShowTable();
}

void HighScorePanel::ShowPlayerEstimate() {
  Game* game = Game::Exist() ? Game::Instance() : nullptr;
  SaveManager* save = game ? game->SaveManager.Get() : nullptr;
  BrannocTypeDefs::User::HighScore entry;
  if (game && game->User) {
    entry.Id = game->User->Id;
    entry.Name = game->User->Name;
  }
  entry.Score = game ? game->MaxPoints() : 0;
  // Starts from the stored place, or 0 without a save manager. The result is stored in turn, so
  // the next estimate builds on this one.
  const int place = EstimatePlace(save ? save->HighScorePlace() : 0, [](int lo, int hi) { return engine::Random::Range(lo, hi + 1); });
  if (save) save->SetHighScorePlace(place);
  CreateRow(PlayerHighScoreContainer.Get(), place, entry, true);
  ShowTable();
}

void HighScorePanel::ClearRows() {
  const HighScoreEntryView* source = EntryViewTemplate.Get();
  for (engine::Transform* container : {ViewsContainer.Get(), PlayerHighScoreContainer.Get()}) {
    if (!container) continue;
    // Walks a copy of the list, because destroying a child changes the container's own children.
    const std::vector<engine::Transform*> children = container->Children();
    // The template may sit inside a container that is being cleared. It is spared, as CreateRow
    // would have nothing left to copy.
    for (engine::Transform* child : children)
      if (!source || &child->GetObject() != &source->GetObject()) engine::DestroyImmediate(&child->GetObject());
  }
}

void HighScorePanel::ShowTable() {
  SetShown(LoadingContainer.Get(), false);
  SetShown(Viewport.Get(), true);
}

HighScoreEntryView* HighScorePanel::CreateRow(engine::Transform* parent, int place, const BrannocTypeDefs::User::HighScore& entry,
                                              bool isPlayer) {
  HighScoreEntryView* source = EntryViewTemplate.Get();
  if (!source || !parent) return nullptr;
  engine::Object* copy = engine::Instantiate(source->GetObject(), parent);
  HighScoreEntryView* row = copy ? copy->GetComponent<HighScoreEntryView>() : nullptr;
  if (!row) return nullptr;
  // The template was hidden in Init and its copy starts out the same way, so the copy has to be
  // switched on.
  copy->SetActive(true);
  row->Init(place, entry);
  if (isPlayer) row->SetAsPlayer();
  return row;
}

}  // namespace Brannoc
