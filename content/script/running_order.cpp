// The show's running order, laid on the rows of the music: 64 rows a pattern, 16 a bar,
// 4 a beat. Scenes change on pattern boundaries so every cut falls on the music's phrases.
#include "running_order.h"

namespace {
const int P = 64;  // rows per pattern
const int BAR = 16;
const int BEAT = 4;

// Fade layers sit above everything; glow smears below them; parameter layers first.
enum { L_PARAM = 0, L_OVER = 1, L_OVER2 = 2, L_NEG = 5, L_GLOW = 8, L_FADE = 9 };
// The letterbox is cut last, over the fades: its bars stay black whatever ran below.
const int L_MARGE = L_FADE + 1;

// Black bars over the whole of the last base sequence.
void Letterbox(TimelineWriter& w, int rows) { w.Layer("GBL_Marge", L_MARGE, 0, rows); }

// A white flash on a beat, `atRows` after the last base sequence's start: it starts at
// `quarters` quarters of full white and falls back to the picture over `rows`. The fade's
// clock starts before the beat, so the flash is first drawn on the beat itself. A scene that
// opens on a flash gets it from the scene before, laid at the end of that one's last
// sequence; on the first rows of the show's first sequence there is no room to start the
// clock early, and the flash is full white there.
void Flash(TimelineWriter& w, const char* fade, int atRows, int rows, int quarters) {
  int duration = rows * 4 / quarters;
  int skip = duration - rows;
  if (skip > atRows) duration = rows, skip = 0;
  w.Layer(fade, L_FADE, atRows - skip, duration, 0, skip);
}

// A light pulse on a beat, `atRows` after the last base sequence's start (at least one row
// on): the glow spreads every bright pixel sideways, losing a step of brightness per pixel,
// and the step grows from 16 to 80 over the beat, so the light streaks out on the beat and
// draws back in. (A glow whose step starts or ends near zero smears whole rows for a frame.)
void Pulse(TimelineWriter& w, int atRows) {
  w.Layer("HDISTOUT_Action", L_GLOW, atRows - 1, BEAT + 1, 0, 1);
}

// A glow that swells and dies away over `rows` from `atRows` after the last base sequence's
// start. Its step runs from near zero up to 80 and back, and a step near zero spreads a bright
// pixel over its whole row: the layer's clock starts a tenth of its span early (at least a
// row) and it ends as long before its clock does, so its first and last frames glow with a
// step of 24 or more.
void Swell(TimelineWriter& w, int atRows, int rows) {
  const int lead = rows / 8 > 1 ? rows / 8 : 1;
  w.Layer("HDIST_Action", L_GLOW, atRows - lead, rows + 2 * lead, rows + lead, lead);
}

void LogoIntro(TimelineWriter& w) {
  w.Scene("Logo intro: screen clear, rings, light sweep, silhouette");
  w.Base("START_Scene1", BEAT);
  w.Action("LOGOINI_Action1", 0);  // mirror tables for the ripples (and the plasma after)
  w.Base("LOGOINI_IN", P - BEAT);
  w.Layer("FADE_DesdeNegro", L_FADE, 0, BAR);
  // The light takes a pattern and a half to cross the logo, its flares swelling and dying
  // with it; the silhouette is left only for the last two bars, lit on the bar and faded to
  // white into the plasma.
  w.Base("LOGOINI_LUZ", P + 2 * BAR);
  w.Layer("LOGOINI_SpritesGrow", L_PARAM, 0, P + 2 * BAR);
  w.Action("LOGOINI_Action2", 2 * BAR);
  w.Base("LOGOINI_OUT", 2 * BAR);
  w.Layer("GBL_Marge", L_FADE + 1, 0, 2 * BAR);  // the flares fly out over the bands: keep them black
  Swell(w, 0, 2 * BEAT);
  w.Layer("FADE_DesdeBlanco", L_FADE, BAR, BAR);
}

void Plasma(TimelineWriter& w) {
  w.Scene("Plasma: refracted spray, logo scroll with captions, scroll up, zoom-out");
  w.Base("SCENA_PLASMAIN", P);
  w.Layer("FADE_ABlanco", L_FADE, 0, BAR / 2);
  // The plasma stops dead on the groove's first beat, for that beat only, in a flash.
  w.Base("SCENA_PLASMAINSTOP", BEAT);
  w.Layer("FADE_ABlanco", L_FADE, 0, BEAT);
  w.Base("SCENA_SCROLLLEFT", P + 3 * BAR + 3 * BEAT);
  // The new section: the picture climbs out of the sea on a flash.
  w.Base("SCENA_SCROLLUP", 3 * BAR);
  w.Layer("FADE_ABlanco", L_FADE, 0, BEAT);
  // The zoom-out smears and whitens in one bar, into the white the captions cut in from.
  w.Base("SCENA_SCROLLOUT", BAR);
  w.Action("SCENA_ActionInit", 0);  // the wave table the zoom-out feeds back through
  w.Layer("HDISTIOUT_Action", L_GLOW, 0, 2 * BEAT);
  w.Layer("HDISTOUT_Action", L_GLOW, 2 * BEAT, 2 * BEAT);
  w.Layer("FADE_DesdeBlanco", L_FADE, 2 * BEAT, 2 * BEAT);
}

void Captions(TimelineWriter& w) {
  w.Scene("Shaking captions on the beats, the prism lines under the last one");
  // Letterboxed like the scenes around them: the noise stays in the picture area.
  const char* caps[] = {"TXT2_Caption1", "TXT2_Caption2", "TXT2_Caption3", "TXT2_Caption4"};
  for (const char* c : caps) {
    w.Base(c, 2 * BEAT);
    w.Layer("GBL_Marge", L_FADE + 1, 0, 2 * BEAT);
  }
  // The PRISM lines only lay their text over what the view holds: they run as layers over the
  // noise redrawn every frame (with the last caption still in it), one line at a time, below it.
  w.Base("TXT2_TODO", 4 * 2 * BEAT);
  w.Layer("GBL_Marge", L_FADE + 1, 0, 4 * 2 * BEAT);
  w.Layer("TXT2_PRISM1", L_OVER, 0, 2 * BEAT);
  w.Layer("TXT2_PRISM2", L_OVER, 2 * BEAT, 2 * BEAT);
  w.Layer("TXT2_PRISM3", L_OVER, 4 * BEAT, 4 * BEAT);
  // The breath before the drop: the last line goes to black over the last two beats.
  w.Layer("FADE_ANegro", L_FADE, 6 * BEAT, 2 * BEAT);
  w.Action("VIDEO_SaveWindow", 8 * BEAT - 1);
}

void Metaballs(TimelineWriter& w) {
  w.Scene("Metaballs: eight formations, six looks, star blobs, scale layers");
  // The blobs draw over what the view holds. Under each formation the view is not cleared but
  // darkened a little more gently every frame (the fade's level climbs to 16/17 over the
  // formation), so the turning balls paint trails of light that lengthen as the formation
  // builds and are wiped on the next one. The bands the fade leaves alone are kept black.
  struct Step {
    const char* action;
    const char* look;
    int rows;
  } steps[] = {
      {"orvaleBLOBS_Action1", "orvaleBLOBS_ActionType1", 2 * BAR},
      {"orvaleBLOBS_Action2", "orvaleBLOBS_ActionType2", 11 * BEAT},
      {"orvaleBLOBS_Action3", "orvaleBLOBS_ActionType3", 11 * BEAT},
      {"orvaleBLOBS_Action4", "orvaleBLOBS_ActionType4", 11 * BEAT},
      {"orvaleBLOBS_Action5", "orvaleBLOBS_ActionType5", 11 * BEAT},
      {"orvaleBLOBS_Action7", "orvaleBLOBS_ActionType6", 10 * BEAT},
      {"orvaleBLOBS_Action8", "orvaleBLOBS_ActionType1", 2 * BEAT},
      {"orvaleBLOBS_Action6", "orvaleBLOBS_ActionType4", P},
  };
  for (int i = 0; i < 8; i++) {
    const Step& s = steps[i];
    if (i == 0) {
      // The drop hits in white: the picture flashes out of the black the captions left, the
      // window swells, and the first formation comes out of the flash.
      w.Base("START_Scene1", BEAT);
      w.Layer("FADE_ABlancoAll", L_FADE, 0, 2 * BEAT);
      w.Layer("GBL_Marge", L_FADE + 1, 0, BEAT);
      w.Layer("VIDEO_Boom", L_PARAM, 0, BEAT);
      w.Action("VIDEO_RestoreWindow", BEAT);
    } else {
      w.Base("FADE_DesdeNegro", s.rows + s.rows / 16, 0, s.rows);
      w.Layer("GBL_Marge", L_FADE + 1, 0, s.rows);
    }
    w.Action(s.action, 0);
    w.Action(s.look, 0);
    if (i == 0) {
      // Out of the flash the first formation grows within three beats, then holds.
      w.Layer("orvaleBLOBS_Scene1", L_OVER, 0, 3 * BEAT, s.rows);
    } else if (i == 7) {
      // The last morph ends on an empty mesh; the helix takes over from a picture, not from
      // black: the morph runs to a third of the way and the freeze-frame is its last frame.
      w.Layer("orvaleBLOBS_Scene1", L_OVER, 0, 3 * s.rows / 2, s.rows);
    } else {
      w.Layer("orvaleBLOBS_Scene1", L_OVER, 0, s.rows);
    }
    // The balls pump on the music: they swell to twice their size into every second beat
    // and shrink back after it, and light streaks out of them on the other beats.
    for (int beat = 2; beat < s.rows / BEAT; beat += 2) {
      for (const char* scale : {"orvaleBLOBS_ScaleLayer1", "orvaleBLOBS_ScaleLayer2", "orvaleBLOBS_ScaleLayer3"})
        w.Layer(scale, L_PARAM, (beat - 1) * BEAT, 2 * BEAT);
      if (beat + 1 < s.rows / BEAT) Swell(w, (beat + 1) * BEAT, BEAT);
    }
    switch (i) {
      // The first formation grows out of the flash: its stars mark where the balls will be.
      case 0: w.Layer("orvaleBLOBS_StarBlobs2", L_OVER2, 0, s.rows); break;
      case 2: w.Layer("orvaleBLOBS_Layer1", L_PARAM, 0, s.rows); break;
      case 4: w.Layer("orvaleBLOBS_StarBlobs1", L_OVER2, 0, s.rows); break;
      case 5: w.Layer("orvaleBLOBS_StarBlobs2", L_OVER2, 0, s.rows); break;
      case 7:
        w.Action("ADN_Action1", s.rows - 1);
        w.Layer("orvaleBLOBS_Layer1", L_PARAM, 0, s.rows);
        break;
      default: break;
    }
    if (i == 0) {
      const int rest = s.rows - BEAT;
      w.Base("FADE_DesdeNegro", rest + rest / 16, 0, rest);
      w.Layer("GBL_Marge", L_FADE + 1, 0, rest);
    }
  }
}

void Helix(TimelineWriter& w) {
  w.Scene("Helix transition out of the freeze-frame");
  // The trails' last picture dissolves into the growing helix for two beats, the rings join
  // for one, then the sphere map spins up behind them for the rest.
  w.Base("ADN_IN", 2 * BEAT);
  w.Base("ADN_2", BEAT);
  w.Base("ADN_2F", 2 * BAR + 2 * BEAT);
  Swell(w, 0, BAR);
  Swell(w, 2 * BAR, BAR);
  // The map's three angles turn by one radian over the sequence's span: spread over four
  // times the rows it shows, it keeps turning at the pace it had, with no flicker of caustics.
  w.Base("ADN_OUT", 4 * 3 * BEAT, 0, 3 * BEAT);
}


void RotoAlpha(TimelineWriter& w) {
  w.Scene("Alpha-mixed rotozoom with flares and suns");
  w.Base("ROTOALPHA_Scene1", 2 * P);
  Letterbox(w, 2 * P);
  w.Layer("FADE_DesdeNegro", L_FADE, 0, BAR / 2);
  w.Layer("ROTOALPHA_SolsGrow", L_PARAM, 0, P);
  w.Layer("ROTOALPHA_Layer1", L_PARAM, P, 2 * BAR);
  w.Layer("ROTOALPHA_Layer2", L_PARAM, P + 2 * BAR, 2 * BAR);
  w.Layer("ROTOALPHA_Flares1", L_OVER, 0, 2 * BAR);
  w.Layer("ROTOALPHA_Flares2", L_OVER, 2 * BAR, 2 * BAR);
  w.Layer("ROTOALPHA_Flares3", L_OVER, P, P);
  w.Layer("ROTOALPHA_Sols", L_OVER2, 0, 2 * P);
  // The light swells with the music: a glow on every bar's downbeat after the fade-in, on
  // every half bar through the run's answer, up to the sweep out to white.
  for (int r = BAR; r < P; r += BAR) Swell(w, r, 2 * BEAT);
  for (int r = P; r < 2 * P - BAR; r += BAR / 2) Swell(w, r, 2 * BEAT);
  w.Layer("FADE_DesdeBlancoAll", L_FADE, 2 * P - BAR, BAR);
}

void Pictures(TimelineWriter& w) {
  w.Scene("The two elite pictures");
  w.Base("ELITE_Scene1", 6 * BEAT);
  Letterbox(w, P);
  w.Layer("FADE_ABlancoAll", L_FADE, 0, BAR / 2);
  Swell(w, 2 * BEAT, 4 * BEAT);  // the still picture breathes light
  w.Base("ELITE_Scene2", 6 * BEAT);
  Swell(w, 0, 2 * BEAT);  // the reveal starts on a swell of light
  Swell(w, 4 * BEAT, 2 * BEAT);
  w.Base("ELITE_Scene3", BAR);
  Swell(w, 0, BAR);

  w.Scene("The witch");
  w.Base("BRUJA_IN", 6 * BEAT);
  Letterbox(w, P);
  w.Action("BRUJA_Action1", 0);
  w.Layer("BRUJA_Layer1", L_GLOW, 0, 6 * BEAT);
  w.Base("BRUJA_PS", 10 * BEAT);
  w.Layer("BRUJA_Layer2", L_GLOW, 0, 10 * BEAT);
  w.Layer("FADE_ANegro", L_FADE, 8 * BEAT, 2 * BEAT);
}

void Clips(TimelineWriter& w) {
  w.Scene("Clips: the dancing spheres, light painting and turning solids behind frosted glass");
  w.Base("VIDEOS_PELEA", 2 * BAR);
  Letterbox(w, 8 * BAR);
  w.Layer("FADE_DesdeNegro", L_FADE, 0, BAR / 2);
  w.Base("VIDEOS_PALO1", 2 * BAR);
  w.Layer("Cristall_Scene1", L_OVER, 0, 2 * BAR);
  // The lead returns: the prism cuts in out of a flash of white.
  w.Base("VIDEOS_ROTO1", BAR);
  w.Layer("Cristall_Scene1", L_OVER, 0, BAR);
  w.Layer("FADE_ABlanco", L_FADE, 0, 2 * BEAT);
  w.Base("VIDEOS_PALO2", BAR);
  w.Layer("Cristall_Scene1", L_OVER, 0, BAR);
  w.Base("VIDEOS_ROTO2", 2 * BAR);
  w.Layer("Cristall_Scene1", L_OVER, 0, 2 * BAR);
  w.Layer("FADE_ANegro", L_FADE, 2 * BAR - 2 * BEAT, 2 * BEAT);
  // The climb that follows starts on a flash at half white over the whole view.
  Flash(w, "FADE_ABlancoAll", 2 * BAR, BEAT, 2);
}

void Raytraced(TimelineWriter& w) {
  w.Scene("Four raytraced scenes: ellipsoids, the sphere ring, the tunnel on the drop, the plane");
  // The scenes fill the whole view (no letterbox), so every fade here is a whole-view one.
  // The climb: out of a flash at half white (laid at the clips' end), the marbled ellipsoids
  // circled ever closer, their light pulsing on every other beat, under the line "light bends".
  w.Base("ECPMC_Runeando1", P);
  w.Action("ECPMC_Lit", 0);
  w.Action("ECPMC_Prepare1", 0);
  w.Layer("TXT2_PRISM1", L_OVER, 0, 2 * BAR);
  for (int r = 0; r < P; r += 2 * BEAT) w.Layer("ECPMC_Beat", L_PARAM, r, BEAT);
  // The ascent: the ring flown into and orbited, its light on every beat; over its last half
  // beat the view goes black (the fade's picture rows, the bars' rows above and below), so the
  // drop hits out of the dark.
  w.Base("ECPMC_Runeando2", P);
  w.Action("ECPMC_Prepare2", 0);
  for (int r = 0; r < P; r += BEAT) w.Layer("ECPMC_Beat", L_PARAM, r, BEAT);
  w.Layer("FADE_ANegro", L_FADE, P - BEAT / 2, BEAT / 2);
  w.Layer("GBL_Marge", L_MARGE, P - BEAT / 2, BEAT / 2);
  // The drop: the whole view white for its first row (a fade that is already over), back to
  // the picture over a beat, into the tunnel at full speed with a flash on every other beat.
  w.Base("ECPMC_Runeando4", P);
  w.Action("ECPMC_Prepare4", 0);
  w.Action("ECPMC_VTo3", 0);
  w.Layer("FADE_DesdeBlancoAll", L_FADE, 0, 0, 1);
  w.Layer("FADE_ABlancoAll", L_FADE, 1, BEAT);
  for (int r = 2 * BEAT; r < P; r += 2 * BEAT) w.Layer("ECPMC_Beat", L_PARAM, r, BEAT);
  // The answer: low over the plane towards the horizon, whitening into the Bezier sheets.
  w.Base("ECPMC_Runeando5", P);
  w.Action("ECPMC_Prepare5", 0);
  w.Action("ECPMC_VTo1", 0);
  for (int r = 0; r < P - BAR; r += BEAT) w.Layer("ECPMC_Beat", L_PARAM, r, BEAT);
  w.Layer("FADE_DesdeBlancoAll", L_FADE, P - BAR, BAR);
}

void Bezier(TimelineWriter& w) {
  w.Scene("Bezier sheets with the negative layer");
  // The waving sheet: its light map sweeps over it as it waves; at its own pace the
  // highlights would cross a quarter of the picture more than three times a second, so its
  // progress runs over three bars, of which the scene shows two.
  w.Base("MIREO_Play", 3 * BAR, 0, 2 * BAR);
  w.Layer("FADE_ABlanco", L_FADE, 0, BAR / 2);
  // The light streaks out on the backbeat of every bar.
  for (int bar = 0; bar < 2; bar++) Pulse(w, bar * BAR + 2 * BEAT);
  Letterbox(w, 2 * BAR);
  // The pinched sheet: its background and shadow redrawn every frame, the sheet first as a
  // white outline over its shadow, then textured through the negative, and for the last two
  // bars textured with the outline over it. The negative works on the view in place, so it
  // must sit on a picture that is drawn afresh each frame (over a kept one it would wash it
  // to grey).
  w.Base("MIREO_Play2", 6 * BAR);
  w.Layer("MIREO_Play4", L_OVER2, 0, 2 * BAR);
  w.Layer("MIREO_Play3", L_OVER, 2 * BAR, 4 * BAR);
  w.Layer("MIREO_Play4", L_OVER2, 4 * BAR, 2 * BAR);
  w.Layer("MIREO_Layer1", L_NEG, 2 * BAR, P);
  for (int bar = 0; bar < 6; bar++) Pulse(w, bar * BAR + 2 * BEAT);
  // The negative turns the whole view, bars too: they are cut again over it.
  Letterbox(w, 6 * BAR);
  // The star sphere comes in on the run with a flash from three quarters white (the drops,
  // from full white, hit harder).
  Flash(w, "FADE_ABlancoAll", 6 * BAR, BEAT, 3);
}

void StarSphere(TimelineWriter& w) {
  w.Scene("Star sphere");
  w.Base("SPHERE_Scene1", P);
  w.Layer("SPHERE_Layer1", L_OVER, 0, 5 * BEAT);
  w.Layer("SPHERE_Layer2", L_OVER, 5 * BEAT, 6 * BEAT);
  w.Layer("SPHERE_Layer3", L_OVER, 11 * BEAT, 5 * BEAT);
  // Every bar after the opening flash lights the swarm again, and the particles come in
  // on one.
  for (int bar = 1; bar <= 4; bar++) Flash(w, "FADE_ABlancoAll", bar * BAR, BEAT, 2);
  // Between the flashes the stars streak on the backbeat (the swarm breathes on its own
  // too: more would flash faster than three times a second).
  for (int bar = 0; bar < 4; bar++) Pulse(w, bar * BAR + 2 * BEAT);
  // The particle cloud gathers among the thinning stars over their last bar (it adds its
  // light to the view) and flies on alone in the next scene. Its turn runs on sines of forty
  // to ninety times its progress: over one pattern it would swing up to fifty degrees a
  // frame and sweep round the screen four times a second. Its progress runs over sixteen
  // patterns, of which the two scenes show the first five bars: three degrees a frame at most.
  w.Layer("Particles_Scene", L_OVER2, 3 * BAR, 16 * P, BAR + P);
}

void Particles(TimelineWriter& w) {
  w.Scene("Particles");
  // The cloud adds its light to whatever the view holds: it flies over a cleared view.
  w.Base("START_Scene1", P);
  // The zoom runs through the first eighth of its cosine: the cloud swells towards the viewer
  // to about 1.4 times its size. Further on the near half of the cloud passes the eye and is
  // culled: the scene would end on a few scattered sparks.
  w.Layer("Particles_Zas", L_PARAM, 0, 8 * P, P);
  // The cloud itself is laid from the star sphere's last bar on (see there).
  w.Action("Particles_OnOf", 2 * BAR);
  w.Action("Particles_OnOf", 3 * BAR);
  for (int bar = 1; bar < 4; bar++) Flash(w, "FADE_ABlancoAll", bar * BAR, BEAT, 2);
  for (int beat = 0; beat < 16; beat++)
    if (beat % 4) Pulse(w, beat * BEAT);
}

void Credits(TimelineWriter& w) {
  w.Scene("Credits and member overlays");
  struct Member {
    const char* credit;
    const char* overlay;
    const char* play;
  } members[] = {
      {"CREEDZ_ActionFex", "CELULA_ActionFex", "CELULA_Play"},
      {"CREEDZ_ActionJorvane", "CELULA_ActionJorvane", "CELULA_Play"},
      {"CREEDZ_ActionTobar", "CELULA_ActionTobar", "CELULA_Play"},
      {"CREEDZ_ActionBrec", "CELULA_ActionBrec", "CELULA_Play"},
      {"CREEDZ_ActionMireo", "CELULA_ActionMireo", "CELULA_Play"},
      {"CREEDZ_ActionQuintaris", "CELULA_ActionQuintaris", "CELULA_PlayQuin"},
      {"CREEDZ_ActionTessarin", "CELULA_ActionTessarin", "CELULA_PlayMtx"},
  };
  // Each credit takes a bar. The name comes out of white on the downbeat and light streaks
  // out of it on the beats after; on the last beat the member's work slams in over it, the
  // name written across it, while the overlay's glowing cells pile up and burn the picture to
  // white within a few frames, out of which the next name comes. The face is the one overlay
  // that does not burn: it fades in over the second half of its bar. The overlays' glowing
  // cells wander into the bars: every sequence is cut to them.
  for (const Member& m : members) {
    const bool face = m.overlay == members[5].overlay;
    const int nameRows = face ? 2 * BEAT : 3 * BEAT;
    w.Base("CREEDZ_Play", nameRows);
    w.Action(m.credit, 0);
    if (&m == members) {
      // Out of the dark particles the first name comes from half white: the fade's clock
      // starts half a beat early.
      w.Layer("FADE_ABlanco", L_FADE, -BEAT, 2 * BEAT, 0, BEAT);
    } else {
      Flash(w, "FADE_ABlanco", 0, BEAT, 4);
    }
    for (int beat = 1; beat < nameRows / BEAT; beat++) Pulse(w, beat * BEAT);
    Letterbox(w, nameRows);
    w.Base(m.play, BAR - nameRows);
    w.Action(m.overlay, 0);
    Letterbox(w, BAR - nameRows);
  }
  // The production's name closes the credits, out of the last burn, pulsing on the beats.
  w.Base("CREEDZ_Play", BAR);
  w.Action("CREEDZ_ActionPrismar", 0);
  Flash(w, "FADE_ABlanco", 0, BEAT, 4);
  for (int beat = 1; beat < 4; beat++) Pulse(w, beat * BEAT);
  Letterbox(w, BAR);
}

void ChipGlow(TimelineWriter& w) {
  w.Scene("Chip glow over the rotating texture");
  const char* chips[] = {"CELULA_RTZI_Action1", "CELULA_RTZI_Action2", "CELULA_RTZI_Action3",
                         "CELULA_RTZI_Action4", "CELULA_RTZI_Action5", "CELULA_RTZI_Action6",
                         "CELULA_RTZI_Action7"};
  // Each chip's glow grows with its progress and the chip sharpens out of it, but near the end
  // of the glow's rise the part cuts the chip's light back to almost nothing for a few frames,
  // and at the very start the glow's step is small enough to smear whole rows. So every chip
  // runs only a window of its progress, from a thirtieth to three tenths: the chip glows in on
  // the beat and stands sharp over the slowly turning texture until the next one cuts in. The
  // chip is a layer (its clock starts a row or two before the beat) over a base that only keeps the
  // bars. The last chip holds for two beats more and fades out while it still turns.
  for (const char* a : chips) {
    const bool last = a == chips[6];
    const int rows = last ? 4 * BEAT : 2 * BEAT;
    const int lead = rows / 8;                    // rows of the clock before the beat
    const int span = 10 * (rows + lead) / 3;      // the progress runs lead / span .. 0.3
    w.Base("GBL_Marge", rows);
    w.Action(a, 0);
    w.Layer("CELULA_RTZI", L_PARAM, -lead, span, rows + lead, lead);
    Pulse(w, BEAT);  // light streaks out of the chip and the caustics on the off beat
    if (last) w.Layer("FADE_ANegro", L_FADE, 2 * BEAT, 2 * BEAT);
    Letterbox(w, rows);
    // Out of the black the greetings come in from half white.
    if (last) Flash(w, "FADE_AInverso", rows, BAR / 2, 2);
  }
}

void Greetings(TimelineWriter& w) {
  w.Scene("Greetings");
  // The twelve names come in fourteen steps of the progress: over seven bars each step is two
  // beats, so every name pops up on a beat.
  const int rows = 7 * BAR;
  w.Base("GREETZ_Play", rows);
  w.Action("GREETZ_Action1", 0);
  for (int bar = 1; bar < 6; bar++) Flash(w, "FADE_ABlanco", bar * BAR, BEAT, 2);
  // The last name comes in a bar before the end: the picture burns to white over the last
  // half bar only, after it has been read.
  w.Layer("FADE_DesdeInverso", L_FADE, rows - BAR / 2, BAR / 2);
  Letterbox(w, rows);
}

void Closing(TimelineWriter& w) {
  w.Scene("The knot and the closing logo, fading to black");
  // The grey knot comes out of the greetings' white.
  w.Base("ESTEL_Scene", BAR);
  w.Layer("ESTEL_Scene1", L_OVER, 0, BAR);
  w.Layer("FADE_ABlanco", L_FADE, 0, BAR / 2);
  Letterbox(w, BAR);
  // The last pattern of the music: the knot takes its colours with a flash.
  Flash(w, "FADE_ABlanco", BAR, BEAT, 3);
  w.Base("ESTEL_SceneRGB", BAR);
  w.Layer("ESTEL_Scene2", L_OVER, 0, BAR);
  Letterbox(w, BAR);
  // The knot is no longer cleared: its light piles up and burns to white.
  w.Base("ESTEL_Scene1RGB", BEAT);
  w.Layer("FADE_DesdeBlanco", L_FADE, 0, BEAT);
  Letterbox(w, BEAT);
  // The logo comes out of the white over the turning knot, holds, and the whole picture goes
  // to black over a bar; the last beat stays black (the fade's level is held at zero past its
  // end), bars and all.
  const int rows = 2 * BAR + 3 * BEAT;
  w.Base("ESTEL_SceneRGB", rows);
  w.Layer("ESTEL_Logo", L_OVER, 0, rows);
  w.Layer("FADE_ABlanco", L_FADE, 0, 2 * BEAT);
  w.Layer("FADE_ANegro", L_FADE, rows - BAR - BEAT, BAR, BAR + BEAT);
  Letterbox(w, rows);
}
}  // namespace

void RUNNING_Write(TimelineWriter& w) {
  w.Comment("The running order of OrVaLe by Tessarin, written by prismar-timeline from the");
  w.Comment("music's timing: every cut, layer and action falls on a row of orvale.it.");
  LogoIntro(w);
  Plasma(w);
  Captions(w);
  Metaballs(w);
  Helix(w);
  RotoAlpha(w);
  Pictures(w);
  Clips(w);
  Raytraced(w);
  Bezier(w);
  StarSphere(w);
  Particles(w);
  Credits(w);
  ChipGlow(w);
  Greetings(w);
  Closing(w);
  w.End(0);
}
