// Platforms without a low-latency request: the driver's own timing stays.
#include "link/low_latency.h"

namespace kv7m {

bool requestLowLatency(QSerialPort&)
{
    return false;
}

}  // namespace kv7m
