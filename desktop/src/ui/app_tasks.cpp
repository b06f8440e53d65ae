// Background work: starting computes and figure redraws one at a time, and
// the worker bodies.
#include "app.hpp"

#include "builtin.hpp"
#include "engine.hpp"
#include "search_backend.hpp"

#include <utility>

namespace qv::desktop {

namespace {

// Figures are drawn at twice their size, which figure_shown_size's 0.8 x pixel width limit allows
// for.
constexpr float kFigureScale = 2.0f;

bool start(App& app, std::function<void()> body) {
    // Without a start_worker function nothing runs and false comes back, which leaves the running
    // flag clear.
    if (!app.host.start_worker) return false;
    return app.host.start_worker(std::move(body));
}

void launch_compute(App& app, ComputeTask task) {
    // The running flag records whether the worker actually started; compute_finished clears it
    // when the result arrives.
    app.compute_running = start(app, [task = std::move(task)]() mutable { compute_task(std::move(task)); });
}

void launch_redraw(App& app, RedrawTask task) {
    app.redraw_running = start(app, [task = std::move(task)]() mutable { redraw_figures_task(std::move(task)); });
}

ComputeResult defect_result() {
    ComputeResult result;
    // A failure below the engine is reported with this outcome, which outcome_heading shows as
    // "Not computed".
    result.outcome = "INTERNAL_ERROR";
    result.message = std::string(k_defect_message);
    return result;
}

}  // namespace

CapabilityPage* current_page(App& app) {
    auto* view = std::get_if<CapabilityView>(&app.view);
    return view ? view->page.get() : nullptr;
}

void spawn_compute(App& app) {
    CapabilityPage* page = current_page(app);
    if (!page) return;
    // The new sequence number makes apply_message discard the result of any compute already
    // running.
    app.request_seq += 1;
    page->busy = true;
    // The form is copied into the task, so edits made to the page while it runs do not reach the
    // worker.
    ComputeTask task{app.task_tx, page->form, page->entry, app.host.repaint, app.request_seq, page->id, app.dark_mode};
    if (app.compute_running) {
        // The running one's result will be stale; this waits, replacing an
        // older waiting request.
        app.pending_compute = std::move(task);
        return;
    }
    launch_compute(app, std::move(task));
}

void start_figure_redraw(App& app, CapabilityPage& page, bool dark) {
    // The redraw carries the current sequence number, so its figures are applied only if no new
    // compute has been requested since.
    RedrawTask task{app.task_tx, {}, app.host.repaint, app.request_seq, page.id, dark};
    task.figures.reserve(page.figure_textures.size());
    // Only the figure descriptions are copied; the worker renders them again for the requested
    // theme.
    for (const PageFigure& f : page.figure_textures) task.figures.push_back(f.figure);
    if (app.redraw_running) {
        app.pending_redraw = std::move(task);
        return;
    }
    launch_redraw(app, std::move(task));
}

// Called for each compute message that arrives, whether it is applied or not. It starts the one
// waiting request, if there is one.
void compute_finished(App& app) {
    app.compute_running = false;
    if (app.pending_compute) {
        ComputeTask next = std::move(*app.pending_compute);
        app.pending_compute.reset();
        launch_compute(app, std::move(next));
    }
}

void redraw_finished(App& app) {
    app.redraw_running = false;
    if (app.pending_redraw) {
        RedrawTask next = std::move(*app.pending_redraw);
        app.pending_redraw.reset();
        launch_redraw(app, std::move(next));
    }
}

void compute_task(ComputeTask task) {
    ComputeDone done;
    done.seq = task.seq;
    done.page_id = task.page_id;
    done.dark = task.dark;
    try {
        ComputeOutput out = compute_capability(*task.entry, task.request);
        // Figures are drawn only for a solved result; otherwise none are sent.
        if (out.result.solved) done.figures = draw_figures(task.entry->model, out.request_text, task.dark, kFigureScale);
        done.result = std::move(out.result);
    } catch (...) {
        // A defect below must not leave the page busy for ever.
        done.result = defect_result();
        done.figures.clear();
    }
    // The message is sent before the repaint request, so the frame that repaint wakes can already
    // receive it.
    task.tx.send(std::move(done));
    task.repaint.request();
}

void redraw_figures_task(RedrawTask task) {
    FiguresRedrawn done;
    done.seq = task.seq;
    done.page_id = task.page_id;
    done.dark = task.dark;
    done.figures = std::move(task.figures);
    for (FigureImage& figure : done.figures) {
        std::optional<FigurePixels> pixels;
        try {
            // A figure that fails to render, by returning nothing or by throwing, is left with no
            // image, while the other figures still render.
            pixels = render_figure_svg(figure.svg, task.dark, kFigureScale);
        } catch (...) {
            pixels.reset();
        }
        if (pixels) {
            figure.image = std::make_shared<const FigurePixels>(std::move(*pixels));
        } else {
            figure.image.reset();
        }
    }
    task.tx.send(std::move(done));
    task.repaint.request();
}

void warm_up_task() {
    force_model();
    (void)engine_search_backend().search("energy", 1);
}

}  // namespace qv::desktop
