// Node's native-module functions, which the media client library references but never calls
// outside Node: it does not load until they are defined. Each aborts at once, so a call would
// be loud, never silent. Loaded with global symbols just before the library.
#include <cstdio>
#include <cstdlib>

// Declares the function, then defines it, so a build that warns of definitions without a prior
// declaration stays quiet. C linkage keeps the symbol unmangled, and default visibility exports it
// even when the build hides symbols, so the dynamic linker can match it. Only the name counts for
// that match: the empty parameter list and void result need not agree with Node's, since abort
// never returns to the caller. #name puts the symbol into the message, so napi_throw prints
// "called napi_throw, which only Node provides".
#define TERVALIN_NAPI_STUB(name)                                                                                       \
    extern "C" __attribute__((visibility("default"))) void name();                                                     \
    extern "C" void name()                                                                                             \
    {                                                                                                                  \
        std::fputs("tervalin: the media client library called " #name ", which only Node provides\n", stderr);         \
        std::abort();                                                                                                  \
    }

// One line for each symbol, in any order; a repeated name is a redefinition error. The macro
// expands to a whole function body, so no semicolon follows. Node's own header can't be included
// here, because it declares the same C names with other signatures and the two would conflict.
TERVALIN_NAPI_STUB(napi_add_env_cleanup_hook)
TERVALIN_NAPI_STUB(napi_call_function)
TERVALIN_NAPI_STUB(napi_call_threadsafe_function)
TERVALIN_NAPI_STUB(napi_coerce_to_string)
TERVALIN_NAPI_STUB(napi_create_arraybuffer)
TERVALIN_NAPI_STUB(napi_create_bigint_words)
TERVALIN_NAPI_STUB(napi_create_error)
TERVALIN_NAPI_STUB(napi_create_external_arraybuffer)
TERVALIN_NAPI_STUB(napi_create_function)
TERVALIN_NAPI_STUB(napi_create_object)
TERVALIN_NAPI_STUB(napi_create_promise)
TERVALIN_NAPI_STUB(napi_create_reference)
TERVALIN_NAPI_STUB(napi_create_string_utf8)
TERVALIN_NAPI_STUB(napi_create_threadsafe_function)
TERVALIN_NAPI_STUB(napi_create_typedarray)
TERVALIN_NAPI_STUB(napi_define_class)
TERVALIN_NAPI_STUB(napi_delete_reference)
TERVALIN_NAPI_STUB(napi_fatal_exception)
TERVALIN_NAPI_STUB(napi_get_and_clear_last_exception)
TERVALIN_NAPI_STUB(napi_get_cb_info)
TERVALIN_NAPI_STUB(napi_get_global)
TERVALIN_NAPI_STUB(napi_get_named_property)
TERVALIN_NAPI_STUB(napi_get_prototype)
TERVALIN_NAPI_STUB(napi_get_reference_value)
TERVALIN_NAPI_STUB(napi_get_typedarray_info)
TERVALIN_NAPI_STUB(napi_get_undefined)
TERVALIN_NAPI_STUB(napi_get_value_bigint_words)
TERVALIN_NAPI_STUB(napi_get_value_bool)
TERVALIN_NAPI_STUB(napi_get_value_string_utf8)
TERVALIN_NAPI_STUB(napi_get_value_uint32)
TERVALIN_NAPI_STUB(napi_is_error)
TERVALIN_NAPI_STUB(napi_is_exception_pending)
TERVALIN_NAPI_STUB(napi_reference_unref)
TERVALIN_NAPI_STUB(napi_reject_deferred)
TERVALIN_NAPI_STUB(napi_release_threadsafe_function)
TERVALIN_NAPI_STUB(napi_remove_env_cleanup_hook)
TERVALIN_NAPI_STUB(napi_resolve_deferred)
TERVALIN_NAPI_STUB(napi_set_named_property)
TERVALIN_NAPI_STUB(napi_strict_equals)
TERVALIN_NAPI_STUB(napi_throw)
TERVALIN_NAPI_STUB(napi_throw_error)
TERVALIN_NAPI_STUB(napi_typeof)
TERVALIN_NAPI_STUB(napi_unref_threadsafe_function)
TERVALIN_NAPI_STUB(napi_unwrap)
TERVALIN_NAPI_STUB(napi_wrap)
