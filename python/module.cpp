// The CPython binding: five functions that copy their arguments out of Python
// objects, run the core with the interpreter lock released, and turn the
// outcome back into Python objects. No logic of its own lives here.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <unistd.h>

#include "core/base/cancel.hpp"
#include "core/base/error.hpp"
#include "core/base/http.hpp"
#include "core/converter/options.hpp"
#include "core/converter/routes.hpp"
#include "core/extractor/pdf.hpp"
#include "core/programs/program_pool.hpp"

namespace {

using vormell::ConvertError;
using vormell::Result;
namespace converter = vormell::converter;

// ---------------------------------------------------------------------------
// Taking arguments. Each returns false with the interpreter's error set.

// The interpreter's panic exception: a BaseException that is not an Exception,
// raised when something the call cannot work without could not be built. It is
// deliberately not added to the module's namespace.
PyObject* panic_exception() {
  static PyObject* type =
      PyErr_NewExceptionWithDoc("_vormell.PanicException",
                                "A component the call needs could not be built.",
                                PyExc_BaseException, nullptr);
  return type;
}

std::string type_name(PyObject* obj) {
  PyObject* name = PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(obj)), "__name__");
  std::string out = "object";
  if (name && PyUnicode_Check(name)) {
    Py_ssize_t size = 0;
    if (const char* s = PyUnicode_AsUTF8AndSize(name, &size)) out.assign(s, static_cast<size_t>(size));
  }
  Py_XDECREF(name);
  PyErr_Clear();
  return out;
}

bool wrong_kind(const char* param, const char* expected, PyObject* obj) {
  PyErr_Format(PyExc_TypeError, "argument '%s': expected %s, got %s", param, expected,
               type_name(obj).c_str());
  return false;
}

bool take_text(PyObject* obj, const char* param, std::string& out) {
  if (!PyUnicode_Check(obj)) return wrong_kind(param, "str", obj);
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(obj, &size);  // a lone surrogate raises here
  if (!data) return false;
  out.assign(data, static_cast<size_t>(size));
  return true;
}

bool take_optional_text(PyObject* obj, const char* param, std::optional<std::string>& out) {
  if (!obj || obj == Py_None) {
    out.reset();
    return true;
  }
  if (!PyUnicode_Check(obj)) return wrong_kind(param, "str or None", obj);
  std::string text;
  if (!take_text(obj, param, text)) return false;
  out = std::move(text);
  return true;
}

// A file path: a str, or an os.PathLike whose __fspath__ gives one (as
// os.fspath takes it). Bytes paths are refused: paths are held as UTF-8.
bool take_path(PyObject* obj, const char* param, std::string& out) {
  if (PyUnicode_Check(obj)) return take_text(obj, param, out);
  if (PyBytes_Check(obj) || !PyObject_HasAttrString(reinterpret_cast<PyObject*>(Py_TYPE(obj)), "__fspath__"))
    return wrong_kind(param, "str or os.PathLike", obj);
  PyObject* path = PyOS_FSPath(obj);  // an error of __fspath__ itself passes unchanged
  if (!path) return false;
  const bool ok = PyUnicode_Check(path) ? take_text(path, param, out)
                                        : wrong_kind(param, "a path as str", path);
  Py_DECREF(path);
  return ok;
}

// The bytes where the object keeps them, without a copy: a bytes object never
// changes, and the caller holds a reference to it for as long as the view is
// used, with the lock released too.
bool take_bytes(PyObject* obj, const char* param, std::string_view& out) {
  if (!PyBytes_Check(obj)) return wrong_kind(param, "bytes", obj);
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(obj, &data, &size) < 0) return false;
  out = std::string_view(data, static_cast<size_t>(size));
  return true;
}

// A service of the table, by its exact name. Any other name is refused here,
// before anything is read or sent: taken for another service, it would send
// the document elsewhere than the caller meant.
bool take_backend(PyObject* obj, const char* param, const vormell::llm::Service*& out) {
  std::string name;
  if (!take_text(obj, param, name)) return false;
  out = vormell::llm::find_service(name);
  if (out) return true;
  // The name as a plain str shows in the message, whatever a subclass's repr says.
  PyObject* shown = PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size()));
  if (!shown) return false;
  PyErr_Format(PyExc_ValueError, "argument '%s': %R is not an LLM service; expected one of %s", param, shown,
               vormell::llm::service_names().c_str());
  Py_DECREF(shown);
  return false;
}

// An integer by the index protocol, 0 to `max`; out of range is an
// OverflowError that names the parameter, as the TypeErrors do.
bool take_unsigned(PyObject* obj, const char* param, std::uint64_t max, std::uint64_t& out) {
  if (!obj) return true;
  if (!PyIndex_Check(obj)) return wrong_kind(param, "int", obj);
  PyObject* index = PyNumber_Index(obj);
  if (!index) return false;
  const unsigned long long value = PyLong_AsUnsignedLongLong(index);
  // An error here is the interpreter's OverflowError (negative or beyond 64
  // bits), which does not say which argument it was.
  if (PyErr_Occurred() || value > max) {
    PyErr_Clear();
    PyErr_Format(PyExc_OverflowError, "argument '%s': %S is out of range 0 to %llu", param, index,
                 static_cast<unsigned long long>(max));
    Py_DECREF(index);
    return false;
  }
  Py_DECREF(index);
  out = value;
  return true;
}

bool is_numpy_bool(PyObject* obj) {
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(obj));
  PyObject* module = PyObject_GetAttrString(type, "__module__");
  bool numpy = false;
  if (module && PyUnicode_Check(module)) numpy = PyUnicode_CompareWithASCIIString(module, "numpy") == 0;
  Py_XDECREF(module);
  PyErr_Clear();
  if (!numpy) return false;
  const std::string name = type_name(obj);
  return name == "bool" || name == "bool_";
}

bool take_flag(PyObject* obj, const char* param, bool& out) {
  if (!obj) return true;
  if (obj == Py_True || obj == Py_False) {
    out = obj == Py_True;
    return true;
  }
  if (!is_numpy_bool(obj)) return wrong_kind(param, "bool", obj);
  const int truth = PyObject_IsTrue(obj);
  if (truth < 0) return false;
  out = truth != 0;
  return true;
}

// ---------------------------------------------------------------------------
// Running the core without the interpreter lock.

PyObject* to_str(const std::string& text) {
  return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// Piece by piece, each given back once it is copied, so that the text and
// its copy are never held whole together. Each piece is added onto the end
// of the copy, which grows in place while it is the only reference and wide
// enough for the piece; only a piece of wider characters than any before
// moves it. Decoding the whole text at once instead would take room for
// its one-byte form and then its wider form beside the text itself.
PyObject* to_str(vormell::PiecedText& text) {
  PyObject* out = nullptr;
  for (std::size_t i = 0; i < text.piece_count(); ++i) {
    const std::string_view piece = text.piece(i);
    PyObject* part = PyUnicode_FromStringAndSize(piece.data(), static_cast<Py_ssize_t>(piece.size()));
    text.release(i);
    if (!part) {
      Py_XDECREF(out);
      return nullptr;
    }
    if (!out) {
      out = part;
      continue;
    }
    PyUnicode_Append(&out, part);  // leaves `out` null on failure
    Py_DECREF(part);
    if (!out) return nullptr;
  }
  return out ? out : PyUnicode_FromStringAndSize("", 0);
}

PyObject* to_pair(converter::ConversionOutput& out) {
  PyObject* sds = to_str(out.sds_json);
  if (!sds) return nullptr;
  out.sds_json = std::string();
  PyObject* report = to_str(out.report_json);
  if (!report) {
    Py_DECREF(sds);
    return nullptr;
  }
  PyObject* pair = PyTuple_New(2);
  if (!pair) {
    Py_DECREF(sds);
    Py_DECREF(report);
    return nullptr;
  }
  PyTuple_SetItem(pair, 0, sds);  // steals
  PyTuple_SetItem(pair, 1, report);
  return pair;
}

enum class Failure { None, Fatal, NoMemory, Internal };

// How often a call that works with the lock released looks for a signal
// that Python has caught (Ctrl-C) but can only act on with the lock held.
constexpr std::chrono::milliseconds kSignalPoll{100};

// Where a call's work runs. On a thread of the call while the calling thread
// looks for Ctrl-C; or, for work sure to end well within the time a Ctrl-C may
// wait, on the calling thread itself, the lock released all the same (Python
// acts on the signal once the call returns). Handing work to a new thread
// costs little on an idle machine, but milliseconds when its CPUs are busy:
// the new thread waits for one, then the caller waits for one again.
enum class Runs { OnCallThread, Here };

// Runs `work` with the lock released; nothing in it may touch a Python object.
// Gives the outcome or nullopt with the interpreter's error set.
//
// On a call thread, the calling thread takes the lock now and then to let
// Python's signal handlers run; when one raises (KeyboardInterrupt), the
// call's work is cancelled: its children are killed, its transfers aborted,
// its long loops left and its temporary files removed, and the call returns
// with that exception.
template <class Work>
auto release_and_run(Work&& work, Runs where = Runs::OnCallThread)
    -> std::optional<std::invoke_result_t<Work&>> {
  std::optional<std::invoke_result_t<Work&>> outcome;
  Failure failure = Failure::None;
  std::string what;
  vormell::Cancellation cancellation;
  const auto run = [&]() noexcept {
    const vormell::CancellationScope scope(&cancellation);
    try {
      outcome.emplace(work());
    } catch (const vormell::Fatal& e) {
      failure = Failure::Fatal;
      what = e.what();
    } catch (const std::bad_alloc&) {
      failure = Failure::NoMemory;
    } catch (const std::exception& e) {
      failure = Failure::Internal;
      what = e.what();
    } catch (...) {
      failure = Failure::Internal;
      what = "unknown exception";
    }
  };
  bool interrupted = false;
  Py_BEGIN_ALLOW_THREADS
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  const auto work_and_tell = [&] {
    run();
    const std::lock_guard guard(lock);
    done = true;
    ended.notify_one();
  };
  vormell::CallThread worker;
  if (where == Runs::OnCallThread) worker = vormell::CallThread(&cancellation, work_and_tell);
  if (!worker.started()) {
    run();  // here by choice, or no thread to be had: the call cannot be interrupted
  } else {
    std::unique_lock wait(lock);
    while (!ended.wait_for(wait, kSignalPoll, [&] { return done; })) {
      if (interrupted) continue;
      wait.unlock();
      PyEval_RestoreThread(_save);
      interrupted = PyErr_CheckSignals() != 0;
      _save = PyEval_SaveThread();
      if (interrupted) cancellation.cancel();
      wait.lock();
    }
    wait.unlock();
    worker.join();
  }
  Py_END_ALLOW_THREADS
  if (interrupted) return std::nullopt;
  switch (failure) {
    case Failure::None: break;
    case Failure::Fatal:
      if (PyObject* type = panic_exception()) PyErr_SetString(type, what.c_str());
      break;
    case Failure::NoMemory: PyErr_NoMemory(); break;
    case Failure::Internal:
      if (PyObject* type = panic_exception())
        PyErr_SetString(type, ("internal error: " + what).c_str());
      break;
  }
  return outcome;
}

PyObject* raise_convert_error(const ConvertError& error) {
  PyErr_SetString(PyExc_RuntimeError, error.message().c_str());
  return nullptr;
}

template <class T, class Make>
PyObject* finish(std::optional<Result<T>>& outcome, Make&& make) {
  if (!outcome) return nullptr;
  if (!*outcome) return raise_convert_error(outcome->error());
  return make(**outcome);
}

// ---------------------------------------------------------------------------
// The five functions.

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

PyObject* py_extract_text(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* names[] = {"path", "max_chars", nullptr};
  PyObject *o_path = nullptr, *o_max_chars = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|O:extract_text", const_cast<char**>(names),
                                   &o_path, &o_max_chars))
    return nullptr;
  std::string path;
  std::uint64_t max_chars = 80000;
  if (!take_path(o_path, "path", path) || !take_unsigned(o_max_chars, "max_chars", kMaxU64, max_chars))
    return nullptr;
  auto outcome = release_and_run([&] { return converter::extract_text(path, max_chars); });
  return finish(outcome, [](const std::string& text) { return to_str(text); });
}

// The options shared by the three conversion functions, in parameter order.
struct ConversionArgs {
  PyObject *backend = nullptr, *api_key = nullptr, *model = nullptr, *lang = nullptr,
           *country = nullptr, *max_chars = nullptr, *max_tokens = nullptr, *correct = nullptr;
  // Whether the call is a test's: its transfers are then held to loopback.
  bool loopback_only = false;

  bool take(converter::LlmSettings& llm, converter::ConvertOptions& options) {
    std::optional<std::string> lang_code, country_code;
    std::uint64_t chars = 80000, tokens = 16384;
    bool flag = false;
    if ((backend && !take_backend(backend, "backend", llm.service)) ||
        (api_key && !take_text(api_key, "api_key", llm.api_key)) ||
        (model && !take_text(model, "model", llm.model)) ||
        !take_optional_text(lang, "lang", lang_code) ||
        !take_optional_text(country, "country", country_code) ||
        !take_unsigned(max_chars, "max_chars", kMaxU64, chars) ||
        !take_unsigned(max_tokens, "max_tokens", kMaxU32, tokens) ||
        !take_flag(correct, "correct", flag))
      return false;
    llm.max_tokens = static_cast<std::uint32_t>(tokens);
    llm.service_base = test_base("VORMELL_TEST_LLM_URL");
    loopback_only = test_variable_set();
    options = converter::parse_option_codes(lang_code, country_code, chars, flag);
    return true;
  }

  // Builds made for the tests (VORMELL_TESTS) alone let the tests name a
  // loopback fake of their own in place of a service; the core takes only a
  // loopback address from there, so the setting can never send anything
  // elsewhere. Empty: the service's own address.
  static std::string test_base([[maybe_unused]] const char* variable) {
#ifdef VORMELL_TEST_SEAMS
    if (const char* given = std::getenv(variable)) return converter::test_service_base(given).value_or("");
#endif
    return {};
  }

  // Whether any VORMELL_TEST_* variable is set: a test build opens no
  // connection outside loopback while one is, and behaves as the release
  // build while none is. Read at each call, with the interpreter lock held,
  // since Python may change the environment between calls.
  static bool test_variable_set() {
#ifdef VORMELL_TEST_SEAMS
    for (char** entry = environ; *entry != nullptr; ++entry)
      if (std::string_view(*entry).starts_with("VORMELL_TEST_")) return true;
#endif
    return false;
  }
};

// Runs a conversion with the interpreter lock released, its transfers held to
// loopback when it is a test's.
template <class Work>
auto run_conversion(const ConversionArgs& a, Work&& work) {
  return release_and_run([&] {
    std::optional<vormell::http::LoopbackOnlyCall> guard;
    if (a.loopback_only) guard.emplace();
    return work();
  });
}

// Where the look-ups of `enrich` go: PubChem itself, or a test's fake.
std::string pubchem_base() {
  std::string base = ConversionArgs::test_base("VORMELL_TEST_PUBCHEM_URL");
  return base.empty() ? std::string(vormell::enrichment::kPubChemBase) : base;
}

PyObject* py_to_json_with_report(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* names[] = {"path", "backend", "api_key", "model", "lang", "country",
                                "max_chars", "max_tokens", "correct", "enrich", nullptr};
  PyObject *o_path = nullptr, *o_enrich = nullptr;
  ConversionArgs a;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|OOOOOOOOO:to_json_with_report",
                                   const_cast<char**>(names), &o_path, &a.backend, &a.api_key,
                                   &a.model, &a.lang, &a.country, &a.max_chars, &a.max_tokens,
                                   &a.correct, &o_enrich))
    return nullptr;
  std::string path;
  converter::LlmSettings llm;
  converter::ConvertOptions options;
  bool enrich = false;
  if (!take_path(o_path, "path", path) || !a.take(llm, options) || !take_flag(o_enrich, "enrich", enrich))
    return nullptr;
  const std::string pubchem = enrich ? pubchem_base() : std::string();
  auto outcome =
      run_conversion(a, [&] { return converter::convert_document(path, llm, options, enrich, pubchem); });
  return finish(outcome, to_pair);
}

PyObject* py_to_json_bytes_with_report(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* names[] = {"data", "filename", "backend", "api_key", "model", "lang",
                                "country", "max_chars", "max_tokens", "correct", nullptr};
  PyObject *o_data = nullptr, *o_filename = nullptr;
  ConversionArgs a;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO|OOOOOOOO:to_json_bytes_with_report",
                                   const_cast<char**>(names), &o_data, &o_filename, &a.backend,
                                   &a.api_key, &a.model, &a.lang, &a.country, &a.max_chars,
                                   &a.max_tokens, &a.correct))
    return nullptr;
  std::string_view data;
  std::string filename;
  converter::LlmSettings llm;
  converter::ConvertOptions options;
  if (!take_bytes(o_data, "data", data) || !take_text(o_filename, "filename", filename) ||
      !a.take(llm, options))
    return nullptr;
  // The route reads the bytes where they lie: this reference keeps them.
  Py_INCREF(o_data);
  auto outcome = run_conversion(a, [&] { return converter::convert_bytes(data, filename, llm, options); });
  Py_DECREF(o_data);
  return finish(outcome, to_pair);
}

PyObject* py_to_json_url_with_report(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* names[] = {"url", "backend", "api_key", "model", "lang", "country",
                                "max_chars", "max_tokens", "correct", nullptr};
  PyObject* o_url = nullptr;
  ConversionArgs a;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|OOOOOOOO:to_json_url_with_report",
                                   const_cast<char**>(names), &o_url, &a.backend, &a.api_key,
                                   &a.model, &a.lang, &a.country, &a.max_chars, &a.max_tokens,
                                   &a.correct))
    return nullptr;
  std::string url;
  converter::LlmSettings llm;
  converter::ConvertOptions options;
  if (!take_text(o_url, "url", url) || !a.take(llm, options)) return nullptr;
  auto outcome = run_conversion(a, [&] { return converter::convert_url(url, llm, options); });
  return finish(outcome, to_pair);
}

// Below this, validate_json reads its text on the calling thread, where a
// Ctrl-C waits for it to end. The slowest sheet of this size (a list of
// 87,000 empty records, the most records a byte can hold) takes about 40 ms,
// 60 on a loaded machine: a pause no one notices, and far from a second even
// on a machine several times slower.
constexpr std::size_t kReadHereBelow = 256 * 1024;

PyObject* py_validate_json(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* names[] = {"json_text", nullptr};
  PyObject* o_text = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:validate_json", const_cast<char**>(names), &o_text))
    return nullptr;
  if (!PyUnicode_Check(o_text)) {
    wrong_kind("json_text", "str", o_text);
    return nullptr;
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(o_text, &size);  // a lone surrogate raises here
  if (!data) return nullptr;
  // The text is read where the str keeps its UTF-8 form, without a copy: a
  // str never changes, and the reference held here keeps it (and that form)
  // alive while the lock is released. That form is well-formed UTF-8 (a lone
  // surrogate has raised above), so the reader need not check it again.
  Py_INCREF(o_text);
  // A sheet of millions of entries takes seconds to read, check and print,
  // and is interruptible on a call thread; one under kReadHereBelow takes
  // tens of milliseconds at most and is read here.
  const auto length = static_cast<std::size_t>(size);
  auto outcome = release_and_run(
      [&] { return converter::validate_json(std::string_view(data, length), vormell::json::Utf8::Valid); },
      length < kReadHereBelow ? Runs::Here : Runs::OnCallThread);
  Py_DECREF(o_text);
  if (!outcome) return nullptr;
  if (!*outcome) {
    const ConvertError& error = outcome->error();
    if (error.kind != vormell::ErrorKind::Json) return raise_convert_error(error);
    PyErr_SetString(PyExc_ValueError, ("invalid JSON: " + error.detail).c_str());
    return nullptr;
  }
  return to_str(**outcome);
}

// ---------------------------------------------------------------------------
// The module.

#define VORMELL_MODEL_DEFAULTS \
  "backend=\"anthropic\", api_key=\"\", model=\"claude-haiku-4-5-20251001\", lang=None, " \
  "country=None, max_chars=80000, max_tokens=16384, correct=False"

// Each text: the signature line, "--" and an empty line (so the interpreter
// shows the signature), the description, then the exceptions the call raises.
#define VORMELL_ARGUMENT_ERRORS \
  "    TypeError: an argument of the wrong type (the message names it).\n"
#define VORMELL_CONVERSION_ERRORS                                                                            \
  "\n\nRaises:\n" VORMELL_ARGUMENT_ERRORS                                                                    \
  "    ValueError: backend is not one of 'anthropic', 'groq', 'local', 'gemini', 'openai', 'cohere', "       \
  "'mistral'\n"                                                                                            \
  "        (exact names; refused before anything is read or sent).\n"                                       \
  "    OverflowError: max_chars or max_tokens out of range (the message names it).\n"                         \
  "    RuntimeError: the conversion failed; the message starts with the kind of failure."

PyDoc_STRVAR(extract_text_doc,
             "extract_text(path, max_chars=80000)\n--\n\n"
             "Extract raw text from a PDF/DOCX/XLSX/HTML/TXT file.\n\n"
             "Raises:\n" VORMELL_ARGUMENT_ERRORS
             "    OverflowError: max_chars out of range (the message names it).\n"
             "    RuntimeError: the file could not be read; the message starts with the kind of failure.");
PyDoc_STRVAR(to_json_with_report_doc,
             "to_json_with_report(path, " VORMELL_MODEL_DEFAULTS ", enrich=False)\n--\n\n"
             "Convert a file to MHLW standard JSON.\n"
             "Returns (sds_json, report_json) as JSON strings." VORMELL_CONVERSION_ERRORS);
PyDoc_STRVAR(to_json_bytes_with_report_doc,
             "to_json_bytes_with_report(data, filename, " VORMELL_MODEL_DEFAULTS ")\n--\n\n"
             "Convert raw bytes to MHLW standard JSON (for API / in-memory use).\n"
             "Returns (sds_json, report_json)." VORMELL_CONVERSION_ERRORS);
PyDoc_STRVAR(to_json_url_with_report_doc,
             "to_json_url_with_report(url, " VORMELL_MODEL_DEFAULTS ")\n--\n\n"
             "Fetch an SDS from a URL and convert to MHLW standard JSON.\n"
             "Returns (sds_json, warnings_json): the second is a JSON array of the warning texts, "
             "not a report." VORMELL_CONVERSION_ERRORS);
PyDoc_STRVAR(validate_json_doc,
             "validate_json(json_text)\n--\n\n"
             "Validate a MHLW standard JSON (as a JSON string or Python dict serialised to string).\n"
             "Returns a JSON array of finding objects: "
             "[{\"level\": \"HIGH\", \"rule\": \"...\", \"message\": \"...\"}, ...]\n\n"
             "Raises:\n" VORMELL_ARGUMENT_ERRORS
             "    ValueError: the text is not JSON or does not read as a data sheet (\"invalid JSON: ...\").");

#define VORMELL_FUNCTION(name) \
  {#name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(py_##name)), \
   METH_VARARGS | METH_KEYWORDS, name##_doc}

PyMethodDef functions[] = {
    VORMELL_FUNCTION(extract_text),
    VORMELL_FUNCTION(to_json_with_report),
    VORMELL_FUNCTION(to_json_bytes_with_report),
    VORMELL_FUNCTION(to_json_url_with_report),
    VORMELL_FUNCTION(validate_json),
    {nullptr, nullptr, 0, nullptr},
};

#ifdef VORMELL_TEST_SEAMS
// For the tests, which wait on these instead of sleeping: the built-in PDF
// readings running in the process (one left behind by a cancelled call
// included) and the calls waiting for the one left behind to end. Kept out
// of __all__, and absent from the release build.
PyObject* py_builtin_readings(PyObject*, PyObject*) {
  return Py_BuildValue("{s:n,s:n}", "running", static_cast<Py_ssize_t>(vormell::extractor::builtin_readings_running()),
                       "waiting", static_cast<Py_ssize_t>(vormell::extractor::builtin_readings_waiting()));
}

PyMethodDef test_seams[] = {
    {"_builtin_readings", py_builtin_readings, METH_NOARGS, "The built-in PDF readings running and waiting."},
    {nullptr, nullptr, 0, nullptr},
};
#endif

PyDoc_STRVAR(module_doc,
             "Reads chemical Safety Data Sheets (PDF, DOCX, XLS/XLSX/XLSM, HTML, text, web pages)\n"
             "into MHLW standard JSON with a compliance report, through an LLM service; validates such JSON.");

// m_size 0 (not -1) makes the interpreter call the init function again on a
// re-import instead of copying the first module, so the second initialisation
// is refused here.
PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "_vormell", module_doc, 0, nullptr,
                          nullptr, nullptr, nullptr, nullptr};

std::atomic<bool> g_initialised{false};

int init_module(PyObject* module) {
  PyObject* module_name = PyModule_GetNameObject(module);
  if (!module_name) return -1;
  PyObject* all = PyList_New(0);
  if (!all) {
    Py_DECREF(module_name);
    return -1;
  }
  // Each function of a table as a member of the module.
  const auto add = [&](PyMethodDef* def) {
    PyObject* function = PyCFunction_NewEx(def, module, module_name);
    const bool added = function && PyModule_AddObjectRef(module, def->ml_name, function) == 0;
    Py_XDECREF(function);
    return added;
  };
  for (PyMethodDef* def = functions; def->ml_name; ++def) {
    if (!add(def)) {
      Py_DECREF(all);
      Py_DECREF(module_name);
      return -1;
    }
    PyObject* name = PyUnicode_FromString(def->ml_name);
    if (!name || PyList_Append(all, name) < 0) {
      Py_XDECREF(name);
      Py_DECREF(all);
      Py_DECREF(module_name);
      return -1;
    }
    Py_DECREF(name);
  }
#ifdef VORMELL_TEST_SEAMS
  for (PyMethodDef* def = test_seams; def->ml_name; ++def) {
    if (!add(def)) {
      Py_DECREF(all);
      Py_DECREF(module_name);
      return -1;
    }
  }
#endif
  Py_DECREF(module_name);
  const int rc = PyModule_AddObjectRef(module, "__all__", all);
  Py_DECREF(all);
  return rc;
}

}  // namespace

PyMODINIT_FUNC PyInit__vormell(void) {
  if (g_initialised.exchange(true)) {
    PyErr_SetString(PyExc_ImportError,
                    "_vormell cannot be initialised twice in one process");
    return nullptr;
  }
#ifdef VORMELL_TEST_SEAMS
  // The tests' programs take the slots of a folder of their own, so that no
  // test waits for the machine's other processes (nor holds theirs).
  if (const char* folder = std::getenv("VORMELL_TEST_SEAT_FOLDER"); folder != nullptr && *folder != '\0')
    vormell::programs::use_slot_folder(folder);
#endif
  PyObject* module = PyModule_Create(&module_def);
  if (!module) return nullptr;
  if (init_module(module) < 0) {
    Py_DECREF(module);
    return nullptr;
  }
  return module;
}
