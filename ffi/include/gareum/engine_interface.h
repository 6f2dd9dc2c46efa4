/* The one description of the engine interface: contract version, enumerations, records and operations. */
#ifndef GAREUM_ENGINE_INTERFACE_H
#define GAREUM_ENGINE_INTERFACE_H

/*
 * Bumped whenever the set of functions, the encoding or the calling convention of the boundary changes.
 * 31: prepare_tables, a second function without a handle beside keyboard_preview_labels, with its checksum.
 */
#define GAREUM_ENGINE_CONTRACT_VERSION 31

/*
 * Type names used by the tables; each side maps them to its own types.
 *   Nothing, Bool, U32, U64, F64, Text, TextList
 *   the records below, SyncPeerList, LearnedItemList, SyncCandidateList,
 *   OptionalBool, OptionalReconversion, OptionalUsageFix, and the enumerations below.
 */

/* E(Name, case, ...): the cases in order; a case crosses as its position counted from 1. */
#define GAREUM_ENGINE_ENUMERATIONS(E)                                                                     \
  E(InputMode, auto_, korean, english)                                                                    \
  E(KeyKind, text, space, switch_, candidate, backspace, escape, enter, tab, navigation, shortcut, other) \
  E(KeyboardKind, dubeolsik, sebeolsik390, sebeolsikFinal)                                                \
  E(SwitchKind, singleShot, cycle, toggle, hybrid)

/*
 * R(Name, (Type, engine_field, frontField), ...): the fields in declaration order. Both sides declare
 * their records from this table.
 *   KeyResult          the engine's answer to one key, or to a state change that may commit text
 *   AutocorrectCounts  entries per autocorrect group of the table in force
 *   DictionaryInfo     what a user dictionary text held once the engine applied it
 *   ImportResult       the outcome of merging a settings bundle
 *   LearnedItem        one remembered word for the settings window
 *   Reconversion       the swap the reconversion key would make now
 *   SyncCandidate      a cloud folder on this machine that can hold the sync folder
 *   SyncPeer           another device seen in the sync folder
 *   SyncOutcome        the outcome of one sync run
 *   TextCountInfo      character counts of a text, CR LF taken as one LF
 *   UsageFix           the usage fix the word just committed completes; offsets in UTF-16 code units
 */
#define GAREUM_ENGINE_RECORDS(R)                                                                            \
  R(KeyResult, (Text, commit, commit), (Text, marked, marked), (Bool, handled, handled),                    \
    (Text, alternative, alternative), (Bool, uncertain, uncertain), (Text, reason, reason),                 \
    (Text, label, label), (Text, confidence, confidence), (Bool, korean, korean), (Bool, learned, learned), \
    (Bool, failed, failed), (Text, lookback_old, lookbackOld), (Text, lookback_new, lookbackNew))           \
  R(AutocorrectCounts, (U32, spelling, spelling), (U32, loanword, loanword), (U32, optional, optional),     \
    (U32, user, user), (U32, english, english))                                                             \
  R(DictionaryInfo, (TextList, keep, keep), (TextList, convert, convert), (U32, fixes, fixes),              \
    (U32, nofix, nofix), (U32, rejected, rejected))                                                         \
  R(ImportResult, (U32, words, words), (U32, keep, keep), (U32, convert, convert),                          \
    (Text, settings, settings), (Text, error, error))                                                       \
  R(LearnedItem, (Text, raw, raw), (Text, keys, keys), (Text, hangul, hangul), (Bool, korean, korean),      \
    (U32, contexts, contexts))                                                                              \
  R(Reconversion, (Text, old, old), (Text, new_, new_))                                                     \
  R(SyncCandidate, (Text, label, label), (Text, path, path))                                                \
  R(SyncPeer, (Text, device, device), (Text, label, label), (Text, platform, platform),                     \
    (U64, written, written))                                                                                \
  R(SyncOutcome, (Bool, exported, exported), (U32, imported_words, importedWords),                          \
    (U32, removed_words, removedWords), (U32, imported_keep, importedKeep),                                 \
    (U32, imported_convert, importedConvert), (U32, imported_settings, importedSettings),                   \
    (U32, skipped_files, skippedFiles), (SyncPeerList, peers, peers), (TextList, keep, keep),               \
    (TextList, convert, convert), (Text, settings, settings), (Text, error, error))                         \
  R(TextCountInfo, (U32, with_spaces, withSpaces), (U32, without_spaces, withoutSpaces),                    \
    (U32, words, words), (U32, lines, lines), (U32, utf8_bytes, utf8Bytes),                                 \
    (U32, legacy_bytes, legacyBytes), (U32, hangul_syllables, hangulSyllables))                             \
  R(UsageFix, (U32, start, start), (U32, end, end), (Text, replacement, replacement), (Text, label, label))

/* C(name, (Type, argument), ...): the constructor; its export is gareum_engine_new. */
#define GAREUM_ENGINE_CONSTRUCTOR(C) C(new, (Text, home), (Text, store_path))

/*
 * F(name, frontName, Result, (Type, argument), ...): functions that take no engine handle.
 *   keyboard_preview_labels  what each printable key types on its own on a layout
 *   prepare_tables           builds the process-wide tables ahead, so that the first key does not wait
 */
#define GAREUM_ENGINE_FUNCTIONS(F)                                                      \
  F(keyboard_preview_labels, keyboardPreviewLabels, TextList, (KeyboardKind, keyboard)) \
  F(prepare_tables, prepareTables, Nothing)

/*
 * O(name, frontName, Result, (Type, argument), ...): the engine object's operations in the byte order of
 * their names. Each becomes the export gareum_engine_<name>, its checksum gareum_engine_checksum_<name>
 * and the member frontName of the front end's class.
 */
#define GAREUM_ENGINE_OPERATIONS(O)                                                            \
  O(adaptive_app_count, adaptiveAppCount, U32)                                                 \
  O(adaptive_bias, adaptiveBias, F64)                                                          \
  O(adaptive_enabled, adaptiveEnabled, Bool)                                                   \
  O(adaptive_error, adaptiveError, Text)                                                       \
  O(auto_lock, autoLock, Bool)                                                                 \
  O(autocorrect, autocorrect, Text, (Text, text))                                              \
  O(autocorrect_counts, autocorrectCounts, AutocorrectCounts)                                  \
  O(autocorrect_source, autocorrectSource, Text)                                               \
  O(can_undo_learning, canUndoLearning, Bool)                                                  \
  O(cancel, cancel, Nothing)                                                                   \
  O(clear_adaptive, clearAdaptive, Nothing)                                                    \
  O(clear_learning, clearLearning, Nothing)                                                    \
  O(clear_reservation, clearReservation, Nothing)                                              \
  O(commit_pending, commitPending, KeyResult)                                                  \
  O(context_decoding, contextDecoding, Bool)                                                   \
  O(convert_list, convertList, TextList)                                                       \
  O(correct_spacing, correctSpacing, Text, (Text, text))                                       \
  O(count_text, countText, TextCountInfo, (Text, text))                                        \
  O(export_bundle, exportBundle, Text, (Text, settings))                                       \
  O(extract_dictionary_text, extractDictionaryText, Text, (Text, body))                        \
  O(fail_next_call_for_testing, failNextCallForTesting, Nothing)                               \
  O(fix_text, fixText, Text, (Text, text))                                                     \
  O(flip, flip, Text, (Text, text))                                                            \
  O(forget_adaptive_app, forgetAdaptiveApp, Bool, (Text, app))                                 \
  O(forget_lookback, forgetLookback, Nothing)                                                  \
  O(forget_reconversion, forgetReconversion, Nothing)                                          \
  O(forget_word, forgetWord, U32, (Text, raw), (Text, keys))                                   \
  O(handle, handle, KeyResult, (KeyKind, kind), (Text, raw), (Text, key))                      \
  O(hanja, hanja, TextList, (Text, syllable), (Bool, extended))                                \
  O(hybrid_korean, hybridKorean, OptionalBool)                                                 \
  O(import_bundle, importBundle, ImportResult, (Text, text))                                   \
  O(is_composing, isComposing, Bool)                                                           \
  O(keep_list, keepList, TextList)                                                             \
  O(keyboard, keyboard, KeyboardKind)                                                          \
  O(learned_count, learnedCount, U32)                                                          \
  O(learned_words, learnedWords, LearnedItemList)                                              \
  O(learning_enabled, learningEnabled, Bool)                                                   \
  O(learning_paused, learningPaused, Bool)                                                     \
  O(load_user_dictionary, loadUserDictionary, DictionaryInfo, (Text, body))                    \
  O(mode, mode, InputMode)                                                                     \
  O(new_sync_device_id, newSyncDeviceId, Text, (Text, seed))                                   \
  O(numbers_to_korean, numbersToKorean, Text, (Text, text), (Bool, formal))                    \
  O(parse_list, parseList, TextList, (Text, text))                                             \
  O(paused, paused, Bool)                                                                      \
  O(reconversion, reconversion, OptionalReconversion)                                          \
  O(reconvert, reconvert, KeyResult)                                                           \
  O(reload_learning, reloadLearning, Text)                                                     \
  O(reopen_ready, reopenReady, Bool)                                                           \
  O(reopen_word, reopenWord, KeyResult)                                                        \
  O(reserved, reserved, OptionalBool)                                                          \
  O(romanize, romanize, Text, (Text, text), (Bool, name))                                      \
  O(save, save, Text)                                                                          \
  O(sensitivity, sensitivity, Text)                                                            \
  O(set_active_app, setActiveApp, Nothing, (Text, app))                                        \
  O(set_adaptive_enabled, setAdaptiveEnabled, Nothing, (Bool, enabled))                        \
  O(set_auto_lock, setAutoLock, Nothing, (Bool, enabled))                                      \
  O(set_autocorrect_groups, setAutocorrectGroups, Nothing, (Bool, spelling), (Bool, loanword), \
    (Bool, optional), (Bool, user), (Bool, english))                                           \
  O(set_caret_text, setCaretText, Nothing, (Text, text))                                       \
  O(set_context_decoding, setContextDecoding, KeyResult, (Bool, enabled))                      \
  O(set_delete_syllable, setDeleteSyllable, Nothing, (Bool, enabled))                          \
  O(set_deleted_choice_reserved, setDeletedChoiceReserved, Nothing, (Bool, enabled))           \
  O(set_exceptions, setExceptions, Nothing, (TextList, keep), (TextList, convert))             \
  O(set_keyboard, setKeyboard, KeyResult, (KeyboardKind, kind))                                \
  O(set_learning_enabled, setLearningEnabled, Nothing, (Bool, enabled))                        \
  O(set_learning_paused, setLearningPaused, Nothing, (Bool, paused))                           \
  O(set_lookback, setLookback, Nothing, (Bool, enabled))                                       \
  O(set_mode, setMode, KeyResult, (InputMode, mode))                                           \
  O(set_ms_clusters, setMsClusters, Nothing, (Bool, enabled))                                  \
  O(set_paused, setPaused, KeyResult, (Bool, paused))                                          \
  O(set_replacement_shortcuts, setReplacementShortcuts, Nothing, (TextList, shortcuts))        \
  O(set_search_field, setSearchField, Nothing, (Bool, search))                                 \
  O(set_semicolon_shortcut, setSemicolonShortcut, Nothing, (Bool, enabled))                    \
  O(set_sensitivity, setSensitivity, Text, (Text, name))                                       \
  O(set_space_undo, setSpaceUndo, Nothing, (Bool, enabled))                                    \
  O(set_strict, setStrict, Nothing, (Bool, strict))                                            \
  O(set_switch_kind, setSwitchKind, Nothing, (SwitchKind, kind))                               \
  O(space_undo_ready, spaceUndoReady, Bool)                                                    \
  O(store_error, storeError, Text)                                                             \
  O(switch_kind, switchKind, SwitchKind)                                                       \
  O(sync, sync, SyncOutcome, (Text, folder), (Text, device), (Text, label), (Text, platform),  \
    (TextList, keep), (TextList, convert), (Text, settings))                                   \
  O(sync_candidates, syncCandidates, SyncCandidateList, (Text, home))                          \
  O(sync_subfolder, syncSubfolder, Text)                                                       \
  O(undo_learning, undoLearning, Bool)                                                         \
  O(undo_space, undoSpace, KeyResult)                                                          \
  O(usage_fix, usageFix, OptionalUsageFix, (Text, text), (Bool, open))                         \
  O(word_hangul, wordHangul, Text, (Text, text))                                               \
  O(word_keys, wordKeys, Text, (Text, text))

/*
 * GAREUM_EACH(macro, a, b, ...) expands to macro(a) macro(b) ...; GAREUM_EACH_COMMA puts a comma
 * between the expansions. An element may itself be a parenthesised tuple.
 */
#define GAREUM_EACH(macro, ...) __VA_OPT__(GAREUM_PP_EXPAND(GAREUM_PP_EACH_STEP(macro, __VA_ARGS__)))
#define GAREUM_EACH_COMMA(macro, ...) __VA_OPT__(GAREUM_PP_EXPAND(GAREUM_PP_COMMA_STEP(macro, __VA_ARGS__)))

#define GAREUM_PP_PARENS ()
#define GAREUM_PP_EXPAND(...) \
  GAREUM_PP_EXPAND3(GAREUM_PP_EXPAND3(GAREUM_PP_EXPAND3(GAREUM_PP_EXPAND3(__VA_ARGS__))))
#define GAREUM_PP_EXPAND3(...) \
  GAREUM_PP_EXPAND2(GAREUM_PP_EXPAND2(GAREUM_PP_EXPAND2(GAREUM_PP_EXPAND2(__VA_ARGS__))))
#define GAREUM_PP_EXPAND2(...) \
  GAREUM_PP_EXPAND1(GAREUM_PP_EXPAND1(GAREUM_PP_EXPAND1(GAREUM_PP_EXPAND1(__VA_ARGS__))))
#define GAREUM_PP_EXPAND1(...) __VA_ARGS__
#define GAREUM_PP_EACH_STEP(macro, first, ...) \
  macro(first) __VA_OPT__(GAREUM_PP_EACH_AGAIN GAREUM_PP_PARENS(macro, __VA_ARGS__))
#define GAREUM_PP_EACH_AGAIN() GAREUM_PP_EACH_STEP
#define GAREUM_PP_COMMA_STEP(macro, first, ...) \
  macro(first) __VA_OPT__(, GAREUM_PP_COMMA_AGAIN GAREUM_PP_PARENS(macro, __VA_ARGS__))
#define GAREUM_PP_COMMA_AGAIN() GAREUM_PP_COMMA_STEP

#endif
