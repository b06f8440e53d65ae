// The self-test: the worker phase over the model table, the report table,
// the ASK and MATH checks and the summary.
#include "selftest.hpp"

#include "compute.hpp"
#include "draw.hpp"
#include "fonts.hpp"
#include "forms.hpp"
#include "index_document.hpp"
#include "launch.hpp"
#include "math.hpp"
#include "model_table.hpp"
#include "search.hpp"

#include <imgui.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

namespace qv::desktop {

namespace {

// Stack size given to each self-test thread, the same 64 MiB that the platform workers get.
constexpr size_t kWorkerStack = 64u * 1024u * 1024u;
// Caps the printed not-answered and figure-not-drawn lines; the SUMMARY counts stay complete.
constexpr size_t kMaxListed = 40;
// Caps the formula-not-typeset lines; failed= in the MATH line keeps the full count.
constexpr size_t kMaxFormulaLines = 20;
// Sizes passed to typeset_formula for a capability's formula and for each of its conditions.
constexpr float kFormulaSize = 21.0f;
constexpr float kConditionSize = 15.5f;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What the workers share: the next model position, the verbose flag, the
// reports behind one mutex and where verbose lines go.
struct SharedRun {
    std::span<const ModelEntry> rows;
    // Each fetch_add hands out one position, so every model is run by exactly one worker.
    std::atomic<uint64_t> next_model{0};
    bool verbose = false;
    // Verbose lines are written under err_lock, so that lines from different workers do not
    // interleave.
    std::ostream* err = nullptr;
    std::mutex reports_lock;
    // Filled under reports_lock in finishing order; run_selftest_with sorts them by model
    // afterwards.
    std::vector<ModelReport> reports;
    std::mutex err_lock;
};

void verbose_line(SharedRun& shared, const std::string& line) {
    std::lock_guard<std::mutex> lock(shared.err_lock);
    *shared.err << line << '\n';
    shared.err->flush();
}

// One capability: the form, its computation and, when solved, its figures.
// An exception anywhere inside is a crash of this capability only.
void run_capability(SharedRun& shared, const ModelEntry& row, const std::string& key, const std::string& label,
                    ModelReport& report) {
    Clock::time_point start = Clock::now();
    // Stays Crashed unless the try block reaches one of its two ends, so any exception counts as a
    // crash.
    enum class End { Crashed, NoForm, Computed } end = End::Crashed;
    ComputeResult result;
    std::vector<FigureImage> figures;
    try {
        std::optional<CapabilityForm> form = open_capability_form(key);
        if (!form) {
            end = End::NoForm;
        } else {
            ComputeOutput output = compute_capability(row, *form);
            result = std::move(output.result);
            if (result.solved) {
                // Figures are drawn only for solved results, from the request text that the
                // computation returned.
                figures = draw_figures(row.model, output.request_text, false, 1.0f);
            }
            end = End::Computed;
        }
    } catch (const std::exception& e) {
        if (shared.verbose) {
            verbose_line(shared, label + " failed: " + e.what());
        }
    } catch (...) {
        if (shared.verbose) {
            verbose_line(shared, label + " failed");
        }
    }
    // The time includes a failed attempt, so the slowest label can name a capability that threw.
    double elapsed = ms_since(start);
    // Strictly greater, so on a tie the first capability keeps the slowest place.
    if (elapsed > report.slowest_ms) {
        report.slowest_ms = elapsed;
        report.slowest = label;
    }
    switch (end) {
        case End::Crashed:
            report.crashed.push_back(label);
            return;
        case End::NoForm:
            report.not_answered.push_back(label + ": not in the model's data");
            return;
        case End::Computed:
            break;
    }
    if (result.solved) {
        ++report.solved;
        if (result.explanation) {
            ++report.explained;
        }
    } else {
        // The line carries the outcome and the message after the label, as in "model/key: outcome
        // message".
        report.not_answered.push_back(label + ": " + result.outcome + " " + result.message);
    }
    // capabilities_with_figures counts capabilities that produced any figure, while figures counts
    // every figure image.
    if (!figures.empty()) {
        ++report.capabilities_with_figures;
    }
    for (const FigureImage& figure : figures) {
        ++report.figures;
        // A figure without an image still counts in figures and is also listed as not drawn.
        if (!figure.image) {
            report.figures_not_drawn.push_back(label + "#" + figure.slug);
        }
    }
}

void selftest_worker(SharedRun& shared) {
    std::span<const ModelEntry> rows = shared.rows;
    while (true) {
        // Example: with 10 rows and 3 workers, positions 0 to 9 go out once each, and each worker
        // returns on the first position of 10 or more it draws.
        uint64_t position = shared.next_model.fetch_add(1);
        if (position >= rows.size()) {
            return;
        }
        const ModelEntry& row = rows[position];
        if (shared.verbose) {
            verbose_line(shared, "start " + std::string(row.id));
        }
        ModelReport report;
        report.model = position;
        Clock::time_point start = Clock::now();
        // A model without an index row runs no capability and keeps ms at 0; the summary then
        // lists it as not tested.
        const IndexModel* index_row = find_index_model(row.id);
        if (index_row != nullptr) {
            for (const IndexTopic& topic : index_row->topics) {
                for (const CapTriple& cap : topic.caps) {
                    ++report.capabilities;
                    // Labels take the form "model id/capability key" and name the capability in
                    // every list.
                    run_capability(shared, row, cap.key, std::string(row.id) + "/" + cap.key, report);
                }
            }
            report.ms = ms_since(start);
        }
        // The lock is held only for the push; the report itself is built without it.
        std::lock_guard<std::mutex> lock(shared.reports_lock);
        shared.reports.push_back(std::move(report));
    }
}

// pthread entry; arg is the SharedRun that run_workers passes to every thread.
void* worker_entry(void* arg) {
    selftest_worker(*static_cast<SharedRun*>(arg));
    return nullptr;
}

std::string pad_left(std::string text, size_t width) {
    if (text.size() < width) {
        text.insert(0, width - text.size(), ' ');
    }
    return text;
}

std::string pad_right(std::string text, size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

std::string table_row(const std::string& model, const std::string& caps, const std::string& solved,
                      const std::string& figures, const std::string& explain, const std::string& ms) {
    // Fixed columns: the model padded right to 26, the numbers right-aligned; longer texts are not
    // cut, so they shift the rest of the row.
    return pad_right(model, 26) + " " + pad_left(caps, 5) + " " + pad_left(solved, 7) + " " + pad_left(figures, 8) +
           " " + pad_left(explain, 8) + " " + pad_left(ms, 9);
}

double percent(uint64_t count, uint64_t total) {
    // A zero total is treated as 1, so an empty count prints 0 percent instead of dividing by
    // zero.
    return static_cast<double>(count) * 100.0 / static_cast<double>(std::max<uint64_t>(total, 1));
}

// The capabilities of a model's index data in key order (a fixed order for
// the failed-formula lines).
std::vector<std::pair<const std::string*, const CapData*>> caps_in_key_order(const ModelData& data) {
    std::vector<std::pair<const std::string*, const CapData*>> caps;
    for (const auto& [key, cap] : data.caps) {
        caps.emplace_back(&key, &cap);
    }
    // Pointers into data.caps sorted by key text, so repeated runs print failures in the same
    // order.
    std::sort(caps.begin(), caps.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    return caps;
}

struct AskCounts {
    uint64_t example_questions = 0;
    uint64_t read_as_own = 0;
    uint64_t own_in_top6 = 0;
};

// Only capabilities with an example question are counted; an outcome that is not a reading counts
// as a question but as neither hit.
AskCounts ask_check(std::span<const ModelEntry> rows) {
    AskCounts counts;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (find_index_model(rows[r].id) == nullptr) {
            continue;
        }
        for (const auto& [key, cap] : caps_in_key_order(model_data(r))) {
            if (cap->question.empty()) {
                continue;
            }
            ++counts.example_questions;
            AskOutcome outcome = ask_in_words(cap->question);
            const AskReading* reading = std::get_if<AskReading>(&outcome);
            if (reading == nullptr) {
                continue;
            }
            // The top hit must match both the model id and the key; a match there also counts
            // toward own_in_top6, so own_in_top6 is never below read_as_own.
            if (reading->hit.model_id == rows[r].id && reading->hit.key == *key) {
                ++counts.read_as_own;
                ++counts.own_in_top6;
                continue;
            }
            // Otherwise the question still counts as in the top six when any alternative matches
            // the model and key.
            for (const CapabilityHit& alternative : reading->alternatives) {
                if (alternative.model_id == rows[r].id && alternative.key == *key) {
                    ++counts.own_in_top6;
                    break;
                }
            }
        }
    }
    return counts;
}

struct MathCounts {
    uint64_t formulas = 0;
    uint64_t typeset = 0;
    uint64_t conditions = 0;
    uint64_t conditions_typeset = 0;
    std::vector<std::string> failed;
};

MathCounts math_check(std::span<const ModelEntry> rows) {
    MathCounts counts;
    // A separate ImGui context with the application fonts and one open frame, sized like the
    // default window, in which all the typesetting of this check runs.
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    AppFonts fonts = install_fonts(io);
    io.DisplaySize = ImVec2(1320.0f, 860.0f);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    MathFonts math = math_fonts(fonts);
    for (size_t r = 0; r < rows.size(); ++r) {
        if (find_index_model(rows[r].id) == nullptr) {
            continue;
        }
        std::string id(rows[r].id);
        for (const auto& [key, cap] : caps_in_key_order(model_data(r))) {
            // A capability counts as a formula when it has eq text or a math tree, but only the
            // tree is typeset, so eq-only ones appear under shown_as_text.
            if (!cap->eq.empty() || cap->math) {
                ++counts.formulas;
            }
            if (cap->math) {
                TypesetResult result = typeset_formula(math, *cap->math, kFormulaSize);
                if (result.size) {
                    ++counts.typeset;
                } else {
                    counts.failed.push_back(id + "/" + *key + ": " + result.error);
                }
            }
            // conditions counts every condition, while only those with a cond_math tree are
            // typeset.
            counts.conditions += cap->conditions.size();
            for (const std::optional<JsonValue>& tree : cap->cond_math) {
                if (!tree) {
                    continue;
                }
                TypesetResult result = typeset_formula(math, *tree, kConditionSize);
                if (result.size) {
                    ++counts.conditions_typeset;
                } else {
                    counts.failed.push_back(id + "/" + *key + " (condition): " + result.error);
                }
            }
        }
    }
    ImGui::EndFrame();
    ImGui::DestroyContext(context);
    return counts;
}

// Starts the workers (64 MiB stacks) and waits for all of them. A worker
// that cannot be started ends the run after the others have finished.
void run_workers(SharedRun& shared, unsigned count) {
    // The start loop stops at the first failing pthread_create, but the threads already started
    // are all joined before the process exits.
    std::vector<pthread_t> threads;
    int start_error = 0;
    for (unsigned i = 0; i < count; ++i) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, kWorkerStack);
        pthread_t thread;
        int rc = pthread_create(&thread, &attr, worker_entry, &shared);
        pthread_attr_destroy(&attr);
        if (rc != 0) {
            start_error = rc;
            break;
        }
        threads.push_back(thread);
    }
    for (pthread_t thread : threads) {
        pthread_join(thread, nullptr);
    }
    if (start_error != 0) {
        if (shared.verbose) {
            verbose_line(shared, "a self-test thread starts: error " + std::to_string(start_error));
        }
        // Status 101 lies outside the report's 0 and 1, and the process ends without printing any
        // report.
        std::_Exit(101);
    }
}

}  // namespace

std::string format_fixed(double x, int decimals) {
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
    // On a conversion error the text is "0"; for example, format_fixed(1234.5678, 0) gives "1235".
    return ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
}

// Example: 16 processors give 8 workers, 4 give 4, and 0 gives 2.
unsigned selftest_workers(unsigned processors) {
    if (processors == 0) {
        return 2;
    }
    return std::min(processors, 8u);
}

int run_selftest_with(const SelftestOptions& options) {
    std::ostream& out = options.out != nullptr ? *options.out : std::cout;
    Clock::time_point run_start = Clock::now();
    std::span<const ModelEntry> rows = options.rows.empty() ? builtin_models() : options.rows;
    out << product_title() << ' ' << kAppVersion << " self-test: " << rows.size() << " models\n";

    SharedRun shared;
    shared.rows = rows;
    shared.verbose = options.verbose;
    shared.err = options.err != nullptr ? options.err : &std::cerr;
    // std::thread::hardware_concurrency may return 0 when the count is unknown, which
    // selftest_workers turns into 2.
    unsigned processors = options.processors != 0 ? options.processors : std::thread::hardware_concurrency();
    unsigned workers = selftest_workers(processors);
    run_workers(shared, workers);

    // Every worker has been joined, so the reports can be taken without their lock.
    std::vector<ModelReport> reports = std::move(shared.reports);
    // Sorting by model position makes the table follow the model table whatever the order the
    // workers finished in.
    std::stable_sort(reports.begin(), reports.end(),
                     [](const ModelReport& a, const ModelReport& b) { return a.model < b.model; });

    out << table_row("model", "caps", "solved", "figures", "explain", "ms") << '\n';
    uint64_t capabilities = 0;
    uint64_t solved = 0;
    uint64_t figures = 0;
    uint64_t with_figures = 0;
    uint64_t explained = 0;
    std::vector<std::string> not_answered;
    std::vector<std::string> crashed;
    std::vector<std::string> not_drawn;
    double slowest_ms = 0.0;
    std::string slowest;
    // A run that tested nothing is no pass: a model without its catalogue
    // row, with an empty index document, or with fewer capabilities run than
    // it has procedures.
    std::vector<std::string> untested;
    for (const ModelReport& report : reports) {
        const ModelEntry& row = rows[report.model];
        out << table_row(std::string(row.id), std::to_string(report.capabilities), std::to_string(report.solved),
                         std::to_string(report.figures), std::to_string(report.explained),
                         format_fixed(report.ms, 0))
            << '\n';
        capabilities += report.capabilities;
        solved += report.solved;
        figures += report.figures;
        with_figures += report.capabilities_with_figures;
        explained += report.explained;
        not_answered.insert(not_answered.end(), report.not_answered.begin(), report.not_answered.end());
        crashed.insert(crashed.end(), report.crashed.begin(), report.crashed.end());
        not_drawn.insert(not_drawn.end(), report.figures_not_drawn.begin(), report.figures_not_drawn.end());
        if (report.slowest_ms > slowest_ms) {
            slowest_ms = report.slowest_ms;
            slowest = report.slowest;
        }
        std::string id(row.id);
        // Procedures plus formulas is the count expected to run; for example, 5 procedures and 2
        // formulas with 6 run gives "6 of 7 capabilities run".
        size_t procedures = row.model().procedures.size() + row.model().formulas.size();
        // Only the first reason that applies is listed for a model.
        if (find_index_model(row.id) == nullptr) {
            untested.push_back(id + ": the model has no row in the catalogue");
        } else if (model_data(report.model).caps.empty()) {
            untested.push_back(id + ": the model's index document is empty");
        } else if (report.capabilities < procedures) {
            untested.push_back(id + ": " + std::to_string(report.capabilities) + " of " + std::to_string(procedures) +
                               " capabilities run");
        }
    }
    for (size_t i = 0; i < not_answered.size() && i < kMaxListed; ++i) {
        out << "  not answered: " << not_answered[i] << '\n';
    }
    // Crashes are always printed in full, unlike the capped lists.
    for (const std::string& label : crashed) {
        out << "  crashed: " << label << '\n';
    }
    for (size_t i = 0; i < not_drawn.size() && i < kMaxListed; ++i) {
        out << "  figure not drawn: " << not_drawn[i] << '\n';
    }
    for (const std::string& line : untested) {
        out << "  not tested: " << line << '\n';
    }

    AskCounts ask = ask_check(rows);
    out << "ASK example_questions=" << ask.example_questions << " read_as_own_capability=" << ask.read_as_own << " ("
        << format_fixed(percent(ask.read_as_own, ask.example_questions), 1) << "%) own_in_top6=" << ask.own_in_top6
        << " (" << format_fixed(percent(ask.own_in_top6, ask.example_questions), 1) << "%)\n";

    MathCounts math = math_check(rows);
    for (size_t i = 0; i < math.failed.size() && i < kMaxFormulaLines; ++i) {
        out << "  formula not typeset: " << math.failed[i] << '\n';
    }
    out << "MATH formulas=" << math.formulas << " typeset=" << math.typeset << " ("
        << format_fixed(percent(math.typeset, math.formulas), 2) << "%) shown_as_text=" << math.formulas - math.typeset
        << " conditions=" << math.conditions << " conditions_with_typeset_math=" << math.conditions_typeset
        << " failed=" << math.failed.size() << '\n';

    // solved == capabilities already fails any unanswered or crashed capability; the ASK counts
    // are printed but do not decide the status.
    bool pass = solved == capabilities && crashed.empty() && not_drawn.empty() && math.failed.empty() &&
                untested.empty();
    double total_s = ms_since(run_start) / 1000.0;
    out << "SUMMARY models=" << rows.size() << " capabilities=" << capabilities << " solved=" << solved
        << " not_answered=" << not_answered.size() << " crashed=" << crashed.size() << " figures=" << figures
        << " (capabilities with figures " << with_figures << ") figures_not_drawn=" << not_drawn.size()
        << " explained=" << explained << " slowest=" << format_fixed(slowest_ms, 0) << "ms (" << slowest
        << ") total=" << format_fixed(total_s, 1) << "s threads=" << workers << " => " << (pass ? "PASS" : "FAIL")
        << '\n';
    out.flush();
    return pass ? 0 : 1;
}

int run_selftest() {
    SelftestOptions options;
    // Only the variable's presence is tested, so any value, even an empty one, turns verbose
    // output on.
    options.verbose = std::getenv("QUORVEL_SELFTEST_VERBOSE") != nullptr;
    return run_selftest_with(options);
}

}  // namespace qv::desktop
