// AttributionComp: records the install once. On the first start it writes the moment and the
// application identifier to <data folder>/analytics/install.json; whenever an analytics collector
// is set and the record has not been handed to it yet, it is queued for the collector under the
// record's own id (the collector keeps an id once, so a retry after a lost answer is harmless).
// A start without a collector, or whose post fails, leaves it for a later start.
#pragma once

#include <string>

#include "engine/scene/component.h"

namespace Brannoc {

class AttributionComp : public engine::Component {
  BRANNOC_COMPONENT(AttributionComp)
 public:
  void Awake() override { RecordInstall(); }

  // What Awake does: records the install when there is no record, and queues it for the
  // analytics collector when one is set and it has not been queued yet.
  static void RecordInstall();

  // The record's file in the data folder.
  static std::string InstallRecordPath();
};

}  // namespace Brannoc
