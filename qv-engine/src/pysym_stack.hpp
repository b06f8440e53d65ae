// The explicit stack of the expression walkers (pysym*.cpp only), and
// fold_nodes, a walk from the leaves up on it.
//
// Expressions can be nested as deep as memory allows: (v + 1)**2 taken
// 200,000 times is an ordinary value. Printing, the float value, the
// canonical order, equality, the queries, the coefficients of a polynomial
// and a power spread over a product therefore walk their trees with this
// stack instead of recursing on the machine stack. The first N items stay
// inside the stack object itself, so walking the shallow trees that are the
// common case allocates nothing; the rest go into a deque, whose fixed-size
// blocks are never moved or copied as it grows.
#pragma once

#include "pysym.hpp"

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <unordered_map>
#include <utility>

namespace qv {

template <class T, std::size_t N = 32>
class WalkStack {
public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    T& back() { return at(size_ - 1); }

    void push(T item) {
        if (size_ < N) {
            inline_[size_] = std::move(item);
        } else {
            if (!heap_) heap_.emplace();  // a deque allocates as soon as it is made
            heap_->push_back(std::move(item));
        }
        ++size_;
    }

    // The top item, removed.
    T pop() {
        --size_;
        if (size_ < N) return std::move(inline_[size_]);
        T item = std::move(heap_->back());
        heap_->pop_back();
        return item;
    }

    // Reverses the items from position begin to the top: a walker pushes a
    // node's pieces in writing order and then turns them round, so that they
    // come off the stack in that order.
    void reverse_from(std::size_t begin) {
        for (std::size_t i = begin, j = size_; i + 1 < j; ++i) {
            --j;
            std::swap(at(i), at(j));
        }
    }

private:
    T& at(std::size_t i) { return i < N ? inline_[i] : (*heap_)[i - N]; }

    std::array<T, N> inline_;  // items at positions size_ and above are never read
    std::optional<std::deque<T>> heap_;
    std::size_t size_ = 0;
};

// The value fold_nodes worked out for x, or leaf(x) for a node without
// arguments.
template <class V, class Leaf>
V node_value(const std::unordered_map<const Expr*, V>& memo, const Leaf& leaf, const Expr& x) {
    return x.args.empty() ? leaf(x) : memo.find(&x)->second;
}

// Works out a value for every node of the tree under root that has
// arguments, children before their parent and each shared node once, into
// memo: inner(node, child) gives a node's value, where child(i) is the value
// of its i-th argument, and leaf(node) the value of a node without
// arguments, which is not kept.
template <class V, class Leaf, class Inner>
void fold_nodes(const Expr& root, std::unordered_map<const Expr*, V>& memo, Leaf leaf, Inner inner) {
    struct Visit {
        const Expr* x;
        bool children_done;
    };
    if (root.args.empty() || memo.count(&root) != 0) return;
    WalkStack<Visit> todo;
    todo.push(Visit{&root, false});
    while (!todo.empty()) {
        const Visit v = todo.pop();
        if (!v.children_done) {
            if (memo.count(v.x) != 0) continue;  // a shared node, met again
            todo.push(Visit{v.x, true});
            for (std::size_t i = v.x->args.size(); i-- > 0;) {
                const Expr* c = v.x->args[i].get();
                if (!c->args.empty() && memo.count(c) == 0) todo.push(Visit{c, false});
            }
            continue;
        }
        auto child = [&](std::size_t i) { return node_value(memo, leaf, *v.x->args[i]); };
        V value = inner(*v.x, child);
        memo.emplace(v.x, std::move(value));
    }
}

}  // namespace qv
