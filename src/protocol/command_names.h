#pragma once

#include "link/traffic_log.h"

#include <QList>

namespace kv7m {

// Every command of the unit protocol with its name for the traffic log, the error replies the
// program knows by name included.
QList<CommandName> commandCatalogue();

}  // namespace kv7m
