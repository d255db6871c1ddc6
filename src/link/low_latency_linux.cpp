// Platform file (Linux): the serial driver's low-latency flag, through its ioctl.
#include "link/low_latency.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace kv7m {

bool requestLowLatency(QSerialPort& port)
{
    const int handle = port.handle();
    serial_struct serial{};
    if (handle < 0 || ::ioctl(handle, TIOCGSERIAL, &serial) != 0)
        return false;
    if (serial.flags & ASYNC_LOW_LATENCY)
        return true;
    serial.flags |= ASYNC_LOW_LATENCY;
    return ::ioctl(handle, TIOCSSERIAL, &serial) == 0;
}

}  // namespace kv7m
