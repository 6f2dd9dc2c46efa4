/* A C translation unit over the boundary's public header: the exports are callable from plain C. */
#include "gareum/engine_abi.h"

/* The contract version and the text of a keyboard label, asked through the C declarations alone. */
uint32_t boundary_c_contract_version(void) {
  return gareum_engine_contract_version();
}

int boundary_c_first_label_is_space(void) {
  uint8_t index[4] = {0, 0, 0, 1};
  ByteView view = {4, index};
  CallStatus status = {GAREUM_CALL_SUCCESS, {0, 0, 0}};
  EngineBuffer keyboard = gareum_engine_buffer_from_bytes(view, &status);
  EngineBuffer labels = gareum_engine_keyboard_preview_labels(keyboard, &status);
  /* 95 labels: a count of 95, then the first label, one byte long, a space. */
  int space = status.code == GAREUM_CALL_SUCCESS && labels.length > 9 && labels.data[3] == 95 &&
              labels.data[7] == 1 && labels.data[8] == ' ';
  gareum_engine_buffer_free(labels, &status);
  return space;
}
