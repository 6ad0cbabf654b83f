#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "sim/landing.h"
#include "sim/rng.h"
#include "sim/sim.h"
#include "support/pile_fixture.h"
#include "support/sim_frames.h"
#include "support/particle_fixture.h"

namespace korvel {
namespace {

using test::OnePile;
using test::test_world;
using test::total;

// One window pile of `columns` columns with its left edge at x = 0, and its run.
OnePile landing_pile(std::size_t columns = 40, float height = 0) {
  OnePile s(std::vector<float>(columns, height), {0, 500, static_cast<std::int32_t>(2 * columns), 900}, 1, 7);
  s.w.dt = 1.0f / 60;
  return s;
}

TEST(LandOnPile, LargeAmountsSpreadOverFiveColumnsAndOutward) {
  {
    OnePile s = landing_pile();
    EXPECT_FLOAT_EQ(land_on_pile(s.w, s.run, 20, 12), 12);  // column 10
    EXPECT_FLOAT_EQ(s.h()[8], 1.2f);
    EXPECT_FLOAT_EQ(s.h()[9], 2.4f);
    EXPECT_FLOAT_EQ(s.h()[10], 4.8f);
    EXPECT_FLOAT_EQ(s.h()[11], 2.4f);
    EXPECT_FLOAT_EQ(s.h()[12], 1.2f);
  }
  {
    // At the pile's first column the shares of columns -2 and -1 are lost.
    OnePile s = landing_pile();
    EXPECT_FLOAT_EQ(land_on_pile(s.w, s.run, 0, 12), 12 * 0.7f);
    EXPECT_FLOAT_EQ(s.h()[0], 4.8f);
    EXPECT_FLOAT_EQ(total(s.h()), 12 * 0.7f);
  }
  {
    // A point a column left of the pile (x = -2): only columns 0 and 1 take their shares.
    OnePile s = landing_pile();
    land_on_pile(s.w, s.run, -2, 12);
    EXPECT_FLOAT_EQ(s.h()[0], 2.4f);
    EXPECT_FLOAT_EQ(s.h()[1], 1.2f);
    EXPECT_FLOAT_EQ(total(s.h()), 3.6f);
  }
  {
    // Columns 0 to 19 are full: the snow goes outward to column 20 and beyond, halving each
    // column; what is left after 24 columns is lost.
    OnePile s = landing_pile();
    for (int c = 0; c < 20; ++c) s.h()[c] = 16;
    const float placed = land_on_pile(s.w, s.run, 4, 12);  // column 2
    EXPECT_FLOAT_EQ(s.h()[20], 6);
    EXPECT_FLOAT_EQ(s.h()[21], 3);
    EXPECT_FLOAT_EQ(s.h()[26], 12.0f / 128);
    EXPECT_EQ(s.h()[27], 0);
    EXPECT_NEAR(placed, 12 - 12.0f / 128, 1e-5);
    EXPECT_NEAR(total(s.h()) - 20 * 16, placed, 1e-3);
  }
  {
    // A column asked for beyond the pile's list (an odd width's last pixel) reads as empty and
    // the columns that exist take their shares.
    OnePile s = landing_pile(5);
    EXPECT_FLOAT_EQ(land_on_pile(s.w, s.run, 10, 12), 12 * 0.3f);
    EXPECT_FLOAT_EQ(s.h()[4], 2.4f);
    EXPECT_FLOAT_EQ(s.h()[3], 1.2f);
  }
}

TEST(LandOnPile, SmallAmountsGoToTheLowestNearbyColumns) {
  OnePile s = landing_pile();
  s.h()[10] = 3;  // a bump under the landing point
  const float placed = land_on_pile(s.w, s.run, 20, 4);
  EXPECT_NEAR(placed, 4, 1e-4);
  EXPECT_NEAR(total(s.h()), 7, 1e-4);
  EXPECT_EQ(s.h()[10], 3);  // the high column takes nothing while lower ones are near
  for (std::size_t c = 0; c < s.h().size(); ++c) {
    if (c < 6 || c > 14) {
      EXPECT_EQ(s.h()[c], 0) << c;  // within round(4 s) columns only
    }
  }

  // A full pile takes nothing; a missing pile, nothing either.
  OnePile full = landing_pile(40, 16);
  EXPECT_EQ(land_on_pile(full.w, full.run, 20, 4), 0);
  EXPECT_EQ(land_on_pile(full.w, full.run, 20, 40), 0);
  PileRun nowhere = full.run;
  nowhere.key = 99;
  EXPECT_EQ(land_on_pile(full.w, nowhere, 20, 4), 0);

  // Ground piles take up to 26 s.
  World g = test_world();
  sync_ground(g, {test::monitor({0, 0, 200, 200})});
  PileRun ground{RunKind::Ground, 0, 160, 0, 200, 0, 0, 0};
  for (int i = 0; i < 100; ++i) land_on_pile(g, ground, 100, 4);
  for (float h : g.ground_piles[0].heights) EXPECT_LE(h, 26.0001f);
  EXPECT_GT(g.ground_piles[0].heights[50], 25.9f);
}

TEST(FragmentSizes, LargestFirstAddingUpToTheTotal) {
  World w = test_world(11);
  for (const float exponent : {0.1f, 0.5f, 0.7f, 0.95f, 3.0f}) {
    w.physics.fragment_exponent = exponent;
    for (std::size_t n : {1u, 2u, 4u, 9u, 13u}) {
      for (int round = 0; round < 200; ++round) {
        const std::uint64_t before = w.rng;
        const std::vector<float> sizes = fragment_sizes(w, n, 10);
        ASSERT_EQ(sizes.size(), n);
        // n size draws, one for the boosted count, one per boosted size (one to three).
        std::uint64_t probe = before;
        int draws = 0;
        while (probe != w.rng) {
          next_u64(probe);
          ++draws;
        }
        EXPECT_GE(draws, static_cast<int>(n) + 2);
        EXPECT_LE(draws, static_cast<int>(n) + 1 + static_cast<int>(std::min<std::size_t>(n, 3)));
        EXPECT_NEAR(total(sizes), 10, 1e-4);
        for (std::size_t i = 0; i < n; ++i) {
          EXPECT_GT(sizes[i], 0);
          if (i > 0) {
            EXPECT_GE(sizes[i - 1], sizes[i]) << "n " << n << " at " << i;
          }
        }
      }
    }
  }
}

Particle clump_at(float x, float y, float vy, float amount = 4) {
  return test::make_particle({.kind = ParticleKind::Clump, .x = x, .y = y, .vy = vy, .radius = 1, .depth = 0.63f,
                              .response = 1, .amount = amount, .life = -1});
}

// Lands a clump on the pile and returns the snow that went where: into the pile, into new
// clumps; and the number of spray particles.
struct Impact {
  float pile = 0;
  float clumps = 0;
  int sprays = 0;
  int clump_count = 0;
};

Impact hit(OnePile& s, float speed, float amount = 4) {
  const float before = total(s.h());
  s.w.particles.clear();
  const Landing l{&s.run, 41, 500 - s.h()[20], clump_at(41, 500, speed, amount), 0, false};
  land_particle(s.w, l);
  Impact out;
  out.pile = total(s.h()) - before;
  for (const Particle& p : s.w.particles) {
    if (p.kind == ParticleKind::Clump) {
      out.clumps += p.amount;
      ++out.clump_count;
      EXPECT_EQ(p.depth, 0.63f);  // fragments fly at the depth of the clump that hit
    }
    if (p.kind == ParticleKind::Spray) {
      ++out.sprays;
      EXPECT_EQ(p.amount, 0);  // spray from impacts carries no snow
    }
  }
  return out;
}

TEST(Impact, SettlesCracksBreaksOrShattersByItsEnergy) {
  // Light snow of density 0.6 and strength 1: E = 0.6 (q / 150)^2, and the threshold of a
  // 4 px^2 clump lies between 0.65 and 1.21.
  const auto light = [](OnePile& s) {
    s.w.physics.density = 0.6f;
    s.w.physics.strength = 1;
    s.w.physics.clumping = 1;
    s.w.physics.puffiness = 1;
  };
  {
    OnePile s = landing_pile(40, 1);
    light(s);
    const Impact at30 = hit(s, 30);  // E = 0.024: settles
    EXPECT_NEAR(at30.pile, 4, 1e-4);
    EXPECT_EQ(s.w.particles.size(), 0u);
  }
  for (int round = 0; round < 20; ++round) {
    OnePile s = landing_pile(40, 1);
    light(s);
    s.w.rng = 0x1234567ull + static_cast<std::uint64_t>(round) * 7919;
    const Impact at900 = hit(s, 900);  // E = 21.6: a break, 30 % stays
    EXPECT_GE(at900.pile, 4 * 0.3f - 1e-4);
    // Conserved, but for the 1e-4 least step of each small landing: no crater in a break.
    EXPECT_NEAR(at900.pile + at900.clumps, 4, 2e-3);
    EXPECT_EQ(at900.sprays, 5);
  }
  for (int round = 0; round < 20; ++round) {
    OnePile s = landing_pile(40, 2);
    light(s);
    s.w.rng = 0xabcdefull + static_cast<std::uint64_t>(round) * 104729;
    const std::vector<float> before = s.h();
    const Impact at3000 = hit(s, 3000);  // E = 240: shatters and digs a crater
    EXPECT_EQ(at3000.sprays, 12);
    // The seven columns around column 20 lost a quarter; the clump and the crater's snow are
    // all in the pile or in the new clumps.
    EXPECT_NEAR(at3000.pile + at3000.clumps, 4, 2e-3);
    EXPECT_EQ(s.h()[15], before[15]);  // beyond both the crater and the trickle of small pieces
    EXPECT_EQ(s.h()[25], before[25]);
    EXPECT_LT(std::accumulate(s.h().begin() + 16, s.h().begin() + 25, 0.0f), 18.0f);
    EXPECT_GE(at3000.clump_count, 3);
  }
  {
    // Deep snow halves the energy: E = 1.25 cracks a clump on thin snow and lets it settle on
    // snow deeper than 3 s.
    const float q = 150 * std::sqrt(1.25f / 0.6f);
    OnePile thin = landing_pile(40, 1);
    OnePile deep = landing_pile(40, 3.5f);
    light(thin);
    light(deep);
    EXPECT_GT(hit(thin, q).sprays, 0);
    const Impact soft = hit(deep, q);
    EXPECT_NEAR(soft.pile, 4, 1e-4);
    EXPECT_EQ(deep.w.particles.size(), 0u);
  }
}

TEST(Landing, FlakesSprayPuffsDropsAndIcicles) {
  OnePile s = landing_pile();
  Particle p = clump_at(41, 500, 60, 2);
  p.kind = ParticleKind::Flake;
  int splats = 0;
  for (int i = 0; i < 10000; ++i) {
    s.w.splats.clear();
    land_particle(s.w, {&s.run, 41, 500, p, 0, false});
    splats += static_cast<int>(s.w.splats.size());
  }
  EXPECT_NEAR(splats / 10000.0, 0.35, 0.02);  // about one landing in three leaves a mark
  for (int i = 0; i < 3000; ++i) land_particle(s.w, {&s.run, 41, 500, p, 0, false});
  EXPECT_EQ(s.w.splats.size(), MAX_SPLATS);

  OnePile t = landing_pile();
  for (const ParticleKind kind : {ParticleKind::Puff, ParticleKind::Drop, ParticleKind::FallingIcicle}) {
    Particle q = clump_at(41, 500, 300, 5);
    q.kind = kind;
    q.length = 20;
    land_particle(t.w, {&t.run, 41, 500, q, 0, false});
  }
  EXPECT_EQ(total(t.h()), 0);  // none of them carries snow to the pile
  ASSERT_EQ(t.w.particles.size(), 3u);  // the icicle's three puffs
  EXPECT_EQ(t.w.splats.size(), 3u);
  for (const Particle& puff : t.w.particles) {
    EXPECT_EQ(puff.kind, ParticleKind::Puff);
    EXPECT_LE(std::fabs(puff.x - 41), 10.0f);
    EXPECT_LT(puff.vy, 0);
  }

  Particle spray = clump_at(41, 500, 60, 0.3f);
  spray.kind = ParticleKind::Spray;
  land_particle(t.w, {&t.run, 41, 500, spray, 0, false});
  EXPECT_NEAR(total(t.h()), 0.3f, 1e-5);
  land_particle(t.w, {&t.run, 41, 500, spray, 2.5f, true});  // direct: only the amount given
  EXPECT_NEAR(total(t.h()), 2.8f, 1e-5);
}

}  // namespace
}  // namespace korvel
