#pragma once
// A program beside its peer: the two alternate within each round, so that neither has the
// warmer machine, and the figure is the median of the per-round ratios with their spread.

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

class PeerRounds {
public:
    void Add(double ours, double peer)
    {
        ours_.push_back(ours);
        peer_.push_back(peer);
        ratios_.push_back(ours / peer);
    }
    int Count() const { return static_cast<int>(ratios_.size()); }
    double MedianRatio() const { return Median(ratios_); }
    double MinRatio() const { return ratios_.empty() ? 0 : *std::min_element(ratios_.begin(), ratios_.end()); }
    double MaxRatio() const { return ratios_.empty() ? 0 : *std::max_element(ratios_.begin(), ratios_.end()); }
    double MedianOurs() const { return Median(ours_); }
    double MedianPeer() const { return Median(peer_); }

    // "<what>: median ratio R (min A, max B, N rounds); goal <= G: MET" and whether it was met.
    // `atMost` false reads the goal as a floor (the peer's time at least G times ours).
    bool PrintVerdict(const char* what, double goal, bool atMost = true) const
    {
        const double ratio = MedianRatio();
        const bool met = atMost ? ratio <= goal : ratio > 0 && 1.0 / ratio >= goal;
        if (atMost)
            std::printf("%s: median ratio %.2f (min %.2f, max %.2f, %d rounds); goal <= %.2f: %s\n", what, ratio,
                        MinRatio(), MaxRatio(), Count(), goal, met ? "MET" : "MISSED");
        else
            std::printf("%s: peer takes %.1fx ours (median; min %.1f, max %.1f, %d rounds); goal >= %.0fx: %s\n", what,
                        1.0 / ratio, 1.0 / MaxRatio(), 1.0 / MinRatio(), Count(), goal, met ? "MET" : "MISSED");
        return met;
    }

    static double Median(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

private:
    std::vector<double> ours_;
    std::vector<double> peer_;
    std::vector<double> ratios_;
};

}  // namespace bench
