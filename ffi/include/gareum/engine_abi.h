/* The engine's exported C functions, their buffers and the per-call status. */
#ifndef GAREUM_ENGINE_ABI_H
#define GAREUM_ENGINE_ABI_H

#include <stdint.h>

#include "gareum/engine_interface.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes allocated and freed on the engine side. A buffer without data has capacity 0 and length 0. */
typedef struct EngineBuffer {
  uint64_t capacity;
  uint64_t length;
  uint8_t* data;
} EngineBuffer;

/* Bytes the front end owns; only the argument of gareum_engine_buffer_from_bytes. */
typedef struct ByteView {
  int32_t length;
  const uint8_t* data;
} ByteView;

/* Set by the caller to code 0 and an empty message before each call; written only on failure. */
typedef struct CallStatus {
  uint8_t code;
  EngineBuffer message;
} CallStatus;

enum {
  GAREUM_CALL_SUCCESS = 0,
  GAREUM_CALL_ERROR = 1,    /* reserved: no operation declares an error type */
  GAREUM_CALL_FAULT = 2,    /* message: UTF-8 text, possibly empty */
  GAREUM_CALL_CANCELLED = 3 /* reserved: no operation is asynchronous */
};

/* How each type of the interface tables crosses. */
#define GAREUM_ABI_TYPE(Type) GAREUM_ABI_TYPE_##Type
#define GAREUM_ABI_TYPE_Nothing void
#define GAREUM_ABI_TYPE_Bool uint8_t
#define GAREUM_ABI_TYPE_U32 uint32_t
#define GAREUM_ABI_TYPE_F64 double
#define GAREUM_ABI_TYPE_Text EngineBuffer
#define GAREUM_ABI_TYPE_TextList EngineBuffer
#define GAREUM_ABI_TYPE_KeyResult EngineBuffer
#define GAREUM_ABI_TYPE_AutocorrectCounts EngineBuffer
#define GAREUM_ABI_TYPE_DictionaryInfo EngineBuffer
#define GAREUM_ABI_TYPE_ImportResult EngineBuffer
#define GAREUM_ABI_TYPE_LearnedItemList EngineBuffer
#define GAREUM_ABI_TYPE_OptionalReconversion EngineBuffer
#define GAREUM_ABI_TYPE_SyncCandidateList EngineBuffer
#define GAREUM_ABI_TYPE_SyncOutcome EngineBuffer
#define GAREUM_ABI_TYPE_TextCountInfo EngineBuffer
#define GAREUM_ABI_TYPE_OptionalUsageFix EngineBuffer
#define GAREUM_ABI_TYPE_OptionalBool EngineBuffer
#define GAREUM_ABI_TYPE_InputMode EngineBuffer
#define GAREUM_ABI_TYPE_KeyKind EngineBuffer
#define GAREUM_ABI_TYPE_KeyboardKind EngineBuffer
#define GAREUM_ABI_TYPE_SwitchKind EngineBuffer

/* One argument of an export, followed by a comma: the status always comes last. */
#define GAREUM_ABI_PARAMETER(argument) GAREUM_ABI_PARAMETER_ argument
#define GAREUM_ABI_PARAMETER_(Type, name) GAREUM_ABI_TYPE(Type) name,

/* Creates the engine object; the handle carries one reference. 0 after a fault. */
uint64_t gareum_engine_new(EngineBuffer home, EngineBuffer store_path, CallStatus* status);
/* Adds one reference and returns the same handle; never writes the status. */
uint64_t gareum_engine_clone(uint64_t handle, CallStatus* status);
/* Drops one reference; the last one destroys the engine object. */
void gareum_engine_free(uint64_t handle, CallStatus* status);

/*
 * Every operation: the handle's reference is consumed on every path, every argument buffer is owned
 * by the call, and the result buffer belongs to the caller, who frees it with gareum_engine_buffer_free.
 */
#define GAREUM_ABI_DECLARE_OPERATION(name, front, Result, ...)                                              \
  GAREUM_ABI_TYPE(Result)                                                                                   \
  gareum_engine_##name(uint64_t handle, GAREUM_EACH(GAREUM_ABI_PARAMETER, __VA_ARGS__) CallStatus* status); \
  uint16_t gareum_engine_checksum_##name(void);
GAREUM_ENGINE_OPERATIONS(GAREUM_ABI_DECLARE_OPERATION)

#define GAREUM_ABI_DECLARE_FUNCTION(name, front, Result, ...)                              \
  GAREUM_ABI_TYPE(Result)                                                                  \
  gareum_engine_##name(GAREUM_EACH(GAREUM_ABI_PARAMETER, __VA_ARGS__) CallStatus* status); \
  uint16_t gareum_engine_checksum_##name(void);
GAREUM_ENGINE_FUNCTIONS(GAREUM_ABI_DECLARE_FUNCTION)

/* The compatibility check: the contract version and one checksum per function's signature. */
uint32_t gareum_engine_contract_version(void);
uint16_t gareum_engine_checksum_new(void);

/* Copies the front end's bytes into a new engine-owned buffer. */
EngineBuffer gareum_engine_buffer_from_bytes(ByteView bytes, CallStatus* status);
/* Frees a buffer that a call returned. */
void gareum_engine_buffer_free(EngineBuffer buffer, CallStatus* status);

#ifdef __cplusplus
}
#endif

#endif
