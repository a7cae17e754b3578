/*
 * Converts numbers to record fields and back, keeping the converter settings of both directions
 * together.
 */
#include "presets/PresetRecords.h"

#include "platform/kernel/NumberConverter.h"

namespace presets {

QByteArray NumberField(int value) { return kernel::NumberToText(value, 4, 0); }

int32_t ReadNumberField(QByteArrayView field) { return kernel::TextToNumber(field.toByteArray(), 0); }

}  // namespace presets
