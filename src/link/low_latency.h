#pragma once

#include <QSerialPort>

namespace kv7m {

// Asks the serial driver to hand received bytes on at once. USB adapters otherwise hold them for
// up to 16 ms, which is most of a reply's time at high rates. Returns whether the driver agreed;
// where it cannot (a pseudo-terminal, another platform) nothing changes.
bool requestLowLatency(QSerialPort& port);

}  // namespace kv7m
