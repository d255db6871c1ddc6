/*
 * Builds an assembler with a fixed character buffer of maxChars.
 */
#include "link/frame_assembler.h"

namespace kv7m {

FrameAssembler::FrameAssembler(std::size_t maxChars) : m_chars(maxChars) {}

void FrameAssembler::reset()
{
    m_started = false;
    m_complete = false;
    m_length = 0;
}

}  // namespace kv7m
