// The SIM engine: the K best non-intersecting local alignments of two symbol sequences.
//
// A forward pass over the whole matrix finds, for every start point, the best-scoring end
// of a local alignment that begins there (affine gaps, in linear space: one row of scores
// and start points at a time). The best candidate's path is traced between its start and
// end with the Myers-Miller divide and conquer, and its aligned pairs are recorded: no
// later alignment may align them again. Then the candidates are found again over the whole
// matrix with those pairs excluded, and the next best is taken, until K alignments are
// out or no local alignment with a positive score is left.
//
// Among equal scores a path keeps the later start point, and among equal candidates the
// one found first is taken. Memory stays linear in the lengths (a few rows plus one record
// per aligned pair, and a bounded number of saved rows).
//
// What is kept between alignments: the recorded pairs of an alignment change no cell in the
// rows above its first pair, so the next pass starts from a saved state of the pass before
// (the rows of scores and start points after some row above it) instead of from row 1. The
// candidate list, though, holds at most as many entries as alignments are still wanted, so
// the list of a later pass is not the list of the pass before: every pass also keeps the
// lists it would have kept with each smaller cap (the same cells feed them all), and saves
// them with the rows. A resumed pass thus goes on from exactly the state it would have
// reached from row 1.
#include "align/sim.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/progress.h"

namespace ormex {

bool gSimPassesFromTheTop = false;

namespace {

constexpr i32 kNegInf = INT_MIN / 4;
constexpr u16 kSimProgressMessage = 32; // "Progress..."

struct Candidate {
    i32 score;
    i32 startI, startJ; // the cell just before the alignment's first pair
    i32 endI, endJ;     // its last pair
};

// Takes (s2, x2, y2) when its score is higher, or equal with a later start point.
inline void Order(i32 &s1, i32 &x1, i32 &y1, i32 s2, i32 x2, i32 y2) {
    if (s1 < s2) {
        s1 = s2;
        x1 = x2;
        y1 = y2;
    } else if (s1 == s2) {
        if (x1 < x2) {
            x1 = x2;
            y1 = y2;
        } else if (x1 == x2 && y1 < y2) {
            y1 = y2;
        }
    }
}

// Thrown out of the engine's passes when its job is stopped.
struct Stopped {};

class Engine {
  public:
    Engine(const u8 *A, const u8 *B, i32 M, i32 N, const i32 *V, i32 stride, i32 Q, i32 R)
        : A_(A), B_(B), M_(M), N_(N), V_(V), stride_(stride), Q_(Q), R_(R) {
        used_.resize(static_cast<std::size_t>(M) + 1);
        const std::size_t n = static_cast<std::size_t>(N) + 1;
        CC_.resize(n);
        DD_.resize(n);
        RR_.resize(n);
        EE_.resize(n);
        SS_.resize(n);
        FF_.resize(n);
        // At most 32 saved states and about 16 MB of them.
        const std::size_t rowBytes = 6 * sizeof(i32) * n;
        const i32 saves =
            static_cast<i32>(std::clamp<std::size_t>((std::size_t{16} << 20) / rowBytes, 1, 32));
        saveEvery_ = std::max<i32>(1, (M + saves) / (saves + 1));
    }

    // A poll a row: rows of a long sequence against another take a fraction of a
    // millisecond each, a whole pass many seconds.
    void Poll(i32 row) {
        if (job_.Cancelled(M_, row)) throw Stopped{};
    }

    i16 Run(i32 K, SimAlignment *results) {
        ForwardPass(K, 1);
        for (i32 count = K - 1; count >= 0; --count) {
            List &list = lists_[static_cast<std::size_t>(count)]; // the cap count + 1
            if (list.entries.empty()) return kSimFewerAlignments;
            const Candidate best = FindMax(list);
            const i32 stari = best.startI + 1, starj = best.startJ + 1;
            ops_.clear();
            last_ = 0;
            Diff(stari - 1, starj - 1, best.endI - stari + 1, best.endJ - starj + 1, Q_, Q_);
            if (!Output(stari, starj, best.score, results[K - 1 - count])) return kSimNoMemory;
            // Its pairs lie in rows stari and below.
            if (count) ForwardPass(count, gSimPassesFromTheTop ? 1 : stari);
        }
        return kSimDone;
    }

  private:
    i32 Score(i32 i, i32 j) const { return V_[static_cast<std::size_t>(A_[i]) * stride_ + B_[j]]; }
    bool Blocked(i32 i, i32 j) const {
        for (i32 c : used_[static_cast<std::size_t>(i)])
            if (c == j) return true;
        return false;
    }
    i32 Gap(i32 k) const { return k <= 0 ? 0 : Q_ + R_ * k; }

    // A candidate list: one entry per start point, holding its best end; at most cap
    // entries, the lowest replaced when full; min is the score a new candidate must beat.
    struct List {
        std::vector<Candidate> entries;
        i32 most = -1, low = -1, min = 0;
    };

    // Enters a cell's score in the list of the given cap; answers the list's new min.
    static i32 AddNode(List &L, i32 c, i32 ci, i32 cj, i32 i, i32 j, i32 cap) {
        std::vector<Candidate> &list = L.entries;
        i32 found = -1;
        if (L.most >= 0 && list[L.most].startI == ci && list[L.most].startJ == cj) {
            found = L.most;
        } else {
            for (std::size_t d = 0; d < list.size(); ++d)
                if (list[d].startI == ci && list[d].startJ == cj) {
                    found = static_cast<i32>(d);
                    break;
                }
        }
        if (found >= 0) {
            L.most = found;
            Candidate &n = list[found];
            if (n.score < c) {
                n.score = c;
                n.endI = i;
                n.endJ = j;
            }
        } else {
            if (static_cast<i32>(list.size()) == cap) {
                L.most = L.low;
            } else {
                list.push_back({});
                L.most = static_cast<i32>(list.size()) - 1;
            }
            list[L.most] = {c, ci, cj, i, j};
        }
        if (static_cast<i32>(list.size()) == cap) {
            if (L.low == L.most || L.low < 0) {
                L.low = 0;
                for (std::size_t d = 1; d < list.size(); ++d)
                    if (list[d].score < list[L.low].score) L.low = static_cast<i32>(d);
            }
            return list[L.low].score;
        }
        return L.min;
    }

    // Takes the best candidate out of the list (the first of equal ones).
    static Candidate FindMax(List &L) {
        std::vector<Candidate> &list = L.entries;
        std::size_t j = 0;
        for (std::size_t i = 1; i < list.size(); ++i)
            if (list[i].score > list[j].score) j = i;
        const Candidate c = list[j];
        list[j] = list.back();
        list.pop_back();
        L.most = list.empty() ? -1 : 0;
        L.low = -1;
        return c;
    }

    // The state of a pass after one of its rows: the rows of scores and start points, and
    // the list of each cap up to the pass's.
    struct Saved {
        i32 row;
        std::vector<i32> CC, DD, RR, EE, SS, FF;
        std::vector<List> lists;
    };

    // Scores of the local alignments ending at every cell, with their start points; keeps
    // the cap best start points (in lists_[cap - 1]) and the lists of every smaller cap.
    // Rows before firstChanged are those of the pass before: the pass goes on from the last
    // state saved above it.
    void ForwardPass(i32 cap, i32 firstChanged) {
        while (!saved_.empty() && saved_.back().row >= firstChanged)
            saved_.pop_back();
        const i32 qr = Q_ + R_;
        i32 from = 1;
        if (!saved_.empty()) {
            const Saved &s = saved_.back();
            CC_ = s.CC, DD_ = s.DD, RR_ = s.RR, EE_ = s.EE, SS_ = s.SS, FF_ = s.FF;
            lists_.assign(s.lists.begin(), s.lists.begin() + cap);
            from = s.row + 1;
        } else {
            lists_.assign(static_cast<std::size_t>(cap), List{});
            for (i32 j = 1; j <= N_; ++j) {
                CC_[j] = 0;
                RR_[j] = 0;
                EE_[j] = j;
                DD_[j] = -Q_;
                SS_[j] = 0;
                FF_[j] = j;
            }
        }
        // The lowest min of the lists: a cell below it enters none.
        i32 min = lists_[0].min;
        for (const List &L : lists_)
            min = std::min(min, L.min);
        for (i32 i = from; i <= M_; ++i) {
            Poll(i);
            if (i > from && (i - 1) % saveEvery_ == 0)
                saved_.push_back({i - 1, CC_, DD_, RR_, EE_, SS_, FF_, lists_});
            i32 c = 0, f = -Q_;
            i32 ci = i, fi = i, cj = 0, fj = 0;
            i32 p = 0, pi = i - 1, pj = 0;
            const i32 *va = V_ + static_cast<std::size_t>(A_[i]) * stride_;
            const std::vector<i32> &usedRow = used_[static_cast<std::size_t>(i)];
            for (i32 j = 1; j <= N_; ++j) {
                f -= R_;
                c -= qr;
                Order(f, fi, fj, c, ci, cj);
                c = CC_[j] - qr;
                ci = RR_[j];
                cj = EE_[j];
                i32 d = DD_[j] - R_, di = SS_[j], dj = FF_[j];
                Order(d, di, dj, c, ci, cj);
                c = 0;
                bool blocked = false;
                for (i32 u : usedRow)
                    if (u == j) blocked = true;
                if (!blocked) c = p + va[B_[j]];
                if (c <= 0) {
                    c = 0;
                    ci = i;
                    cj = j;
                } else {
                    ci = pi;
                    cj = pj;
                }
                Order(c, ci, cj, d, di, dj);
                Order(c, ci, cj, f, fi, fj);
                p = CC_[j];
                CC_[j] = c;
                pi = RR_[j];
                pj = EE_[j];
                RR_[j] = ci;
                EE_[j] = cj;
                DD_[j] = d;
                SS_[j] = di;
                FF_[j] = dj;
                if (c > min) {
                    for (std::size_t k = 0; k < lists_.size(); ++k) {
                        List &L = lists_[k];
                        if (c > L.min) L.min = AddNode(L, c, ci, cj, i, j, static_cast<i32>(k) + 1);
                    }
                    min = lists_[0].min;
                    for (const List &L : lists_)
                        min = std::min(min, L.min);
                }
            }
        }
    }

    // The edit script: 0 a substitution, k > 0 an insertion of k symbols of B, k < 0 a
    // deletion of -k symbols of A; an insertion that follows a deletion goes before it.
    void Rep() {
        ops_.push_back(0);
        last_ = 0;
    }
    void Del(i32 k) {
        if (last_ < 0) {
            ops_.back() -= k;
            last_ = ops_.back();
        } else {
            ops_.push_back(-k);
            last_ = -k;
        }
    }
    void Ins(i32 k) {
        if (last_ < 0) {
            ops_.back() = k;
            ops_.push_back(last_);
        } else {
            ops_.push_back(k);
            last_ = k;
        }
    }

    // The best global alignment of A[aOff+1 .. aOff+M] with B[bOff+1 .. bOff+N] that avoids
    // the recorded pairs, appended to the edit script; tb and te are the costs of opening a
    // deletion at its start and at its end (0 when the deletion goes on outside). Answers
    // its score.
    i32 Diff(i32 aOff, i32 bOff, i32 M, i32 N, i32 tb, i32 te) {
        if (N <= 0) {
            if (M > 0) {
                Del(M);
                return -(std::min(tb, te) + R_ * M);
            }
            return 0;
        }
        if (M <= 1) {
            if (M <= 0) {
                Ins(N);
                return -Gap(N);
            }
            i32 midc = -(std::min(tb, te) + R_) - Gap(N);
            i32 midj = 0;
            for (i32 j = 1; j <= N; ++j) {
                if (Blocked(aOff + 1, bOff + j)) continue;
                const i32 c = -Gap(j - 1) + Score(aOff + 1, bOff + j) - Gap(N - j);
                if (c > midc) {
                    midc = c;
                    midj = j;
                }
            }
            if (midj == 0) {
                Ins(N);
                Del(1);
            } else {
                if (midj > 1) Ins(midj - 1);
                Rep();
                if (midj < N) Ins(N - midj);
            }
            return midc;
        }
        const i32 midi = M / 2;
        const i32 qr = Q_ + R_;
        std::vector<i32> &CC = CC_;
        std::vector<i32> &DD = DD_;
        std::vector<i32> &RR = RR_;
        std::vector<i32> &SS = SS_;
        // Forward: best scores from the start to every cell of row midi.
        CC[0] = 0;
        i32 t = -Q_;
        for (i32 j = 1; j <= N; ++j) {
            t -= R_;
            CC[j] = t;
            DD[j] = t - Q_;
        }
        t = -tb;
        for (i32 i = 1; i <= midi; ++i) {
            Poll(aOff + i);
            i32 s = CC[0];
            t -= R_;
            i32 c = t;
            CC[0] = c;
            i32 e = t - Q_;
            for (i32 j = 1; j <= N; ++j) {
                c -= qr;
                e -= R_;
                if (c > e) e = c;
                c = CC[j] - qr;
                i32 d = DD[j] - R_;
                if (c > d) d = c;
                c = Blocked(aOff + i, bOff + j) ? kNegInf : s + Score(aOff + i, bOff + j);
                if (e > c) c = e;
                if (d > c) c = d;
                s = CC[j];
                CC[j] = c;
                DD[j] = d;
            }
        }
        DD[0] = CC[0];
        // Reverse: best scores from every cell of row midi to the end.
        RR[N] = 0;
        t = -Q_;
        for (i32 j = N - 1; j >= 0; --j) {
            t -= R_;
            RR[j] = t;
            SS[j] = t - Q_;
        }
        t = -te;
        for (i32 i = M - 1; i >= midi; --i) {
            Poll(aOff + i);
            i32 s = RR[N];
            t -= R_;
            i32 c = t;
            RR[N] = c;
            i32 e = t - Q_;
            for (i32 j = N - 1; j >= 0; --j) {
                c -= qr;
                e -= R_;
                if (c > e) e = c;
                c = RR[j] - qr;
                i32 d = SS[j] - R_;
                if (c > d) d = c;
                c = Blocked(aOff + i + 1, bOff + j + 1) ? kNegInf
                                                        : s + Score(aOff + i + 1, bOff + j + 1);
                if (e > c) c = e;
                if (d > c) c = d;
                s = RR[j];
                RR[j] = c;
                SS[j] = d;
            }
        }
        SS[N] = RR[N];
        // The best crossing of row midi: at a point, or inside a deletion.
        i32 midc = CC[0] + RR[0], midj = 0, type = 1;
        for (i32 j = 0; j <= N; ++j) {
            const i32 c = CC[j] + RR[j];
            if (c >= midc && (c > midc || (CC[j] != DD[j] && RR[j] == SS[j]))) {
                midc = c;
                midj = j;
            }
        }
        for (i32 j = N; j >= 0; --j) {
            const i32 c = DD[j] + SS[j] + Q_;
            if (c > midc) {
                midc = c;
                midj = j;
                type = 2;
            }
        }
        if (type == 1) {
            Diff(aOff, bOff, midi, midj, tb, Q_);
            Diff(aOff + midi, bOff + midj, M - midi, N - midj, Q_, te);
        } else {
            Diff(aOff, bOff, midi - 1, midj, tb, 0);
            Del(2);
            Diff(aOff + midi + 1, bOff + midj, M - midi - 1, N - midj, 0, te);
        }
        return midc;
    }

    // Turns the edit script into gap-free blocks and records the aligned pairs.
    bool Output(i32 stari, i32 starj, i32 score, SimAlignment &out) {
        u16 count = 0;
        bool inBlock = false;
        for (i32 op : ops_) {
            if (op == 0) {
                if (!inBlock) ++count;
                inBlock = true;
            } else {
                inBlock = false;
            }
        }
        SimBlock *blocks =
            count ? static_cast<SimBlock *>(std::calloc(count, sizeof(SimBlock))) : nullptr;
        if (count && !blocks) return false;
        i32 a = stari, b = starj, k = -1, same = 0, pairs = 0;
        inBlock = false;
        for (i32 op : ops_) {
            if (op == 0) {
                if (!inBlock) {
                    ++k;
                    blocks[k].startA = static_cast<u16>(a);
                    blocks[k].startB = static_cast<u16>(b);
                    same = pairs = 0;
                }
                inBlock = true;
                if (A_[a] == B_[b]) ++same;
                ++pairs;
                blocks[k].endA = static_cast<u16>(a);
                blocks[k].endB = static_cast<u16>(b);
                blocks[k].identity = 100.0f * static_cast<f32>(same) / static_cast<f32>(pairs);
                used_[static_cast<std::size_t>(a)].push_back(b);
                ++a;
                ++b;
            } else {
                inBlock = false;
                if (op > 0)
                    b += op;
                else
                    a -= op;
            }
        }
        out.nbBlocks = count;
        out.blocks = blocks;
        out.score = score;
        return true;
    }

    const u8 *A_;
    const u8 *B_;
    i32 M_, N_;
    const i32 *V_;
    i32 stride_;
    i32 Q_, R_;
    std::vector<std::vector<i32>> used_; // per row of A, the columns of B aligned to it
    std::vector<i32> CC_, DD_, RR_, EE_, SS_, FF_;
    std::vector<List> lists_;  // lists_[k]: the list of cap k + 1
    std::vector<Saved> saved_; // by increasing row
    i32 saveEvery_ = 1;
    std::vector<i32> ops_;
    i32 last_ = 0;
    // The window unless another job shows one (then only the keys are heard).
    LongJob job_{kSimProgressMessage, LongJob::WindowUnlessShown()};
};

} // namespace

i16 SIM(const u8 *A, const u8 *B, i32 M, i32 N, i32 K, const i32 *V, i32 stride, i32 Q, i32 R,
        SimAlignment *results) {
    if (!results || K <= 0) return kSimDone;
    if (M <= 0 || N <= 0 || !A || !B || !V) return kSimFewerAlignments;
    try {
        Engine engine(A, B, M, N, V, stride, Q, R);
        return engine.Run(K, results);
    } catch (const std::bad_alloc &) {
        return kSimNoMemory;
    } catch (const Stopped &) {
        FreeSimAlignments(results, K);
        return kSimStopped;
    }
}

void FreeSimAlignments(SimAlignment *results, i32 n) {
    for (i32 k = 0; results && k < n; ++k) {
        std::free(results[k].blocks);
        results[k] = SimAlignment{};
    }
}

} // namespace ormex
