// The catalog of every public function the parts register: kind, part, what it does, what it
// needs. The registry attaches these records as the parts register (DEMO_RegisterAll), and a
// test holds the two to each other, so a new function without a record is found at once.
#include "parts/catalog.h"

namespace {
// Stands in the data column of rows whose function works on the view, the window or settings
// alone. It is a word for the reader, not an empty string, so a listing still prints something
// there; the last column, by contrast, uses "" for no prerequisite.
const char kNoData[] = "nothing";
// Shared by the LOGOINI rows except LOGOINI_Action2, which does nothing and takes kNoData. The
// backslash has to be doubled in these texts: a single one before tes_logo would turn into a tab
// character.
const char kLogo[] = "data\\tes_logo.gif and the flare pictures";
// Despite its name this belongs to the five ADN rows; the rows of the part "FADE" all use kNoData,
// since they only change the picture that is already in the view.
const char kFade[] = "DATA\\PARTRA.GIF, DATA\\PARTR.GIF (the helix sprites) and the sphere map";
// Shared by all six SCENA rows, SCENA_ActionInit included, so a change of the part's pictures is
// made once here.
const char kScena[] = "data\\logscrll.gif, data\\spray2.tga";
// Shared by every orvaleBLOBS row, also by the actions that only set morph settings, so it speaks
// for the part as a whole and not for what one function reads.
const char kBlobs[] = "the blob textures (blob2, blob4, text5)";
// Shared by all eight ROTOALPHA rows. These are bare picture names without folder or extension:
// the text is meant to be read, so do not pass it to a loader.
const char kRoto[] = "fons1, fons2, alpha1, flare, sol1, sol2";
// ELITE_Scene1 shows the second of these pictures, ELITE_Scene2 and ELITE_Scene3 the first; all
// three rows carry the whole list.
const char kElite[] = "data\\elite1.gif, data\\elite2.gif";
// Shared by the four caption rows, the three prism rows and TXT2_TODO. The folder is written for
// the first picture only and the names after it are shortened.
const char kTxt2[] = "DATA\\prism.gif, prism2, prism3, txt1 and the noise picture";
// A separate constant from the kBruja in bruja.cpp: both sit in unnamed namespaces, so they do not
// clash when linking, and editing one leaves the other as it is. Only BRUJA_IN and BRUJA_PS use it
// here, because the clearing action and the two glow layers touch nothing but the view.
const char kBruja[] = "data\\bruja.tga, data\\abel.tga";
// Covers both halves of the part, the member scenes and the CELULA_RTZI chip scenes, so a member
// row also lists the chip pictures and the other way round.
const char kCelula[] = "data\\new.gif, the member code pictures and the chip pictures";
// One text for CREEDZ_Play and its eight choosing actions; it names kinds of pictures instead of
// files, so adding a credit of the same kind needs no change here.
const char kCreedz[] = "the member, group and production pictures and their code pictures";
// Also names data\new.gif, which kCelula lists too: replacing that picture concerns the GREETZ and
// the CELULA rows alike.
const char kGreetz[] = "data\\wrd1.gif, data\\new.gif, the font";
// Each of the five VIDEOS rows plays one clip, so the count in this text has to follow when a clip
// row is added or removed. Cristall_Scene1 is laid over these sequences but writes its own data
// text in its row.
const char kVideos[] = "the five .zmc clips and data\\video.col";
// For the four MIREO_Play rows; MIREO_Layer1 only works on colours already drawn and takes
// kNoData.
const char kMireo[] = "the blob and light textures (bloblgt1, bloblgt2)";
// For the ECPMC rows that build or ray-cast a scene. The speed, light and beat actions take
// kNoData, since they only change settings for scenes prepared elsewhere.
const char kEcpmc[] = "the raytracer's textures (matrix, quinface)";
// Used by SPHERE_Scene1 alone; the three layers set the size of the stars and leave the drawing to
// the scene, hence kNoData there.
const char kSphere[] = "the flare texture";
// Used by the single GBL row, GBL_Marge.
const char kGbl[] = "data\\ruido1.gif, data\\fontzm01.gif";
// Shared by all six ESTEL rows, the knot, the noise light and the closing logo, so no row tells
// which of the three files it uses itself.
const char kEstel[] = "data\\part.gif, data\\tesfin.gif, data\\tesfin1.gif";
// Used by Particles_Scene alone. The switch and the zoom act on the simulation and take kNoData,
// though they show nothing without that scene.
const char kParticles[] = "DATA\\flare1.tga to DATA\\flare4.tga";
// The prerequisites of orvaleBLOBS_Scene1: names joined by a bar, without spaces, each spelled
// exactly as in its own row. Adjacent literals are glued together by the compiler, so the bar that
// ends the first piece is needed; without it the list would hold one unknown name,
// orvaleBLOBS_Action5orvaleBLOBS_Action6. The look actions are not listed.
const char kBlobForm[] =
    "orvaleBLOBS_Action1|orvaleBLOBS_Action2|orvaleBLOBS_Action3|orvaleBLOBS_Action4|orvaleBLOBS_Action5|"
    "orvaleBLOBS_Action6|orvaleBLOBS_Action7|orvaleBLOBS_Action8";
// The prerequisites of CELULA_Play, five of the seven member actions. The other two are left out
// because they belong to scenes of their own: CELULA_PlayMtx names CELULA_ActionTessarin and
// CELULA_PlayQuin names CELULA_ActionQuintaris.
const char kMember[] =
    "CELULA_ActionFex|CELULA_ActionJorvane|CELULA_ActionTobar|CELULA_ActionBrec|CELULA_ActionMireo";
// The prerequisites of CELULA_RTZI. Seven actions stand for six chips, because the first two both
// choose chip 1, the second with its text; from there on the action number is one above the chip
// number, so CELULA_RTZI_Action7 is chip 6. Only the first is described as building the glow
// sprite.
const char kChip[] =
    "CELULA_RTZI_Action1|CELULA_RTZI_Action2|CELULA_RTZI_Action3|CELULA_RTZI_Action4|CELULA_RTZI_Action5|"
    "CELULA_RTZI_Action6|CELULA_RTZI_Action7";
// The prerequisites of CREEDZ_Play: all eight choosing actions, the group's and the production's
// pictures included. A new credit action needs its name here as well as a row of its own in the
// table.
const char kCredit[] =
    "CREEDZ_ActionFex|CREEDZ_ActionJorvane|CREEDZ_ActionTobar|CREEDZ_ActionBrec|CREEDZ_ActionMireo|"
    "CREEDZ_ActionQuintaris|CREEDZ_ActionTessarin|CREEDZ_ActionPrismar";
// Short names that keep each row on one line. A sequence is played over a stretch and reads its
// float argument as progress, as BRUJA_IN does with t; an action fires once and can ignore it, as
// BRUJA_Action1 does. A function used both ways still gets one kind, and its text tells the rest,
// as for NOTHING and START_Scene1.
const char S = GUIO_SEQUENCE, A = GUIO_ACTION;

// The columns are name, kind, part, what it does, data needed, and functions to run first. They
// are matched by position, and the texts share a type, so swapping two of them still compiles. The
// name must equal the string given to GUIO_AddPublicFunction. Every name in the last column is an
// action with a row here and no prerequisite of its own, so chains are one step deep:
// ECPMC_Runeando4 needs ECPMC_Prepare4, which needs nothing. Scene numbers may have gaps, as ECPMC
// goes from 2 to 4. The BRUJA rows also have records in bruja.cpp; keep names and kinds alike.
const GUIO_Info kCatalog[] = {
    {"NOTHING", S, "GUIO", "white from the top down to t of the view, black below; as an action it blacks the view", kNoData, ""},
    {"VIDEO_Boom", S, "VIDEO", "shakes the window: grows and shrinks it by 32 pixels around the saved place", kNoData, "VIDEO_SaveWindow"},
    {"VIDEO_SaveWindow", A, "VIDEO", "remembers the window's place and size", kNoData, ""},
    {"VIDEO_RestoreWindow", A, "VIDEO", "puts the window back where VIDEO_SaveWindow found it", kNoData, "VIDEO_SaveWindow"},
    {"START_Scene1", S, "START", "clears the view to black (also used as an action)", kNoData, ""},
    {"LOGOINI_IN", S, "LOGOINI", "the logo rising through water rings", kLogo, "LOGOINI_Action1"},
    {"LOGOINI_LUZ", S, "LOGOINI", "light rays and flares sweeping over the logo", kLogo, ""},
    {"LOGOINI_OUT", S, "LOGOINI", "the logo's silhouette in grey levels on black", kLogo, ""},
    {"LOGOINI_Action1", A, "LOGOINI", "builds the water mirror of rows 20..220", kLogo, ""},
    {"LOGOINI_Action2", A, "LOGOINI", "nothing (a marker)", kNoData, ""},
    {"LOGOINI_SpritesGrow", S, "LOGOINI", "grows and shrinks the flare sprites of LOGOINI_LUZ (layer)", kLogo, ""},
    {"HDIST_Action", S, "FADE", "a glow over the picture area that swells and fades (layer)", kNoData, ""},
    {"HDISTOUT_Action", S, "FADE", "a growing glow over the picture area (layer)", kNoData, ""},
    {"HDISTIOUT_Action", S, "FADE", "a growing dark smear over the picture area (layer)", kNoData, ""},
    {"FADE_ABlanco", S, "FADE", "from white to the picture (layer)", kNoData, ""},
    {"FADE_ANegro", S, "FADE", "from the picture to black (layer)", kNoData, ""},
    {"FADE_AInverso", S, "FADE", "from white to the picture, as FADE_ABlanco (layer)", kNoData, ""},
    {"FADE_DesdeBlanco", S, "FADE", "from the picture to white (layer)", kNoData, ""},
    {"FADE_DesdeNegro", S, "FADE", "from black to the picture (layer)", kNoData, ""},
    {"FADE_DesdeInverso", S, "FADE", "from the picture to white, as FADE_DesdeBlanco (layer)", kNoData, ""},
    {"ADN_IN", S, "ADN", "the stored frame fades out while a helix of sprites grows", kFade, "ADN_Action1"},
    {"ADN_2", S, "ADN", "the helix with eight rings on black", kFade, "ADN_Action1"},
    {"ADN_2F", S, "ADN", "the helix and rings over the spinning sphere map", kFade, "ADN_Action1"},
    {"ADN_OUT", S, "ADN", "the sphere map and helix without the rings", kFade, "ADN_Action1"},
    {"ADN_Action1", A, "ADN", "stores the current frame, builds the pull table, starts the helix clock", kFade, ""},
    {"FADE_ABlancoAll", S, "FADE", "from white to the picture over the whole view (layer)", kNoData, ""},
    {"FADE_DesdeBlancoAll", S, "FADE", "from the picture to white over the whole view (layer)", kNoData, ""},
    {"SCENA_PLASMAIN", S, "SCENA", "plasma blobs refracting the spray picture, logo scroll and captions", kScena, ""},
    {"SCENA_PLASMAINSTOP", S, "SCENA", "the plasma settling", kScena, ""},
    {"SCENA_SCROLLLEFT", S, "SCENA", "the logo scrolling left over the plasma", kScena, ""},
    {"SCENA_SCROLLUP", S, "SCENA", "the picture scrolling up", kScena, ""},
    {"SCENA_SCROLLOUT", S, "SCENA", "the zoom-out of the plasma scene", kScena, "SCENA_ActionInit"},
    {"SCENA_ActionInit", A, "SCENA", "sets up the zoom-out of SCENA_SCROLLOUT", kScena, ""},
    {"orvaleBLOBS_Scene1", S, "orvaleBLOBS", "the metaballs in the current formation and look (layer)", kBlobs, kBlobForm},
    {"orvaleBLOBS_Action1", A, "orvaleBLOBS", "metaball formation 1", kBlobs, ""},
    {"orvaleBLOBS_Action2", A, "orvaleBLOBS", "metaball formation 2", kBlobs, ""},
    {"orvaleBLOBS_Action3", A, "orvaleBLOBS", "metaball formation 3", kBlobs, ""},
    {"orvaleBLOBS_Action4", A, "orvaleBLOBS", "metaball formation 4", kBlobs, ""},
    {"orvaleBLOBS_Action5", A, "orvaleBLOBS", "metaball formation 5", kBlobs, ""},
    {"orvaleBLOBS_Action6", A, "orvaleBLOBS", "metaball formation 6", kBlobs, ""},
    {"orvaleBLOBS_Action7", A, "orvaleBLOBS", "metaball formation 7", kBlobs, ""},
    {"orvaleBLOBS_Action8", A, "orvaleBLOBS", "metaball formation 8", kBlobs, ""},
    {"orvaleBLOBS_Layer1", S, "orvaleBLOBS", "a pulsing layer over the metaballs", kBlobs, ""},
    {"orvaleBLOBS_ActionType1", A, "orvaleBLOBS", "metaball look 1 (render mode and texture)", kBlobs, ""},
    {"orvaleBLOBS_ActionType2", A, "orvaleBLOBS", "metaball look 2", kBlobs, ""},
    {"orvaleBLOBS_ActionType3", A, "orvaleBLOBS", "metaball look 3", kBlobs, ""},
    {"orvaleBLOBS_ActionType4", A, "orvaleBLOBS", "metaball look 4", kBlobs, ""},
    {"orvaleBLOBS_ActionType5", A, "orvaleBLOBS", "metaball look 5", kBlobs, ""},
    {"orvaleBLOBS_ActionType6", A, "orvaleBLOBS", "metaball look 6", kBlobs, ""},
    {"orvaleBLOBS_StarBlobs1", S, "orvaleBLOBS", "star-shaped blobs, first form (layer)", kBlobs, ""},
    {"orvaleBLOBS_StarBlobs2", S, "orvaleBLOBS", "star-shaped blobs, second form (layer)", kBlobs, ""},
    {"orvaleBLOBS_ScaleLayer1", S, "orvaleBLOBS", "scales the metaballs, first curve (layer)", kBlobs, ""},
    {"orvaleBLOBS_ScaleLayer2", S, "orvaleBLOBS", "scales the metaballs, second curve (layer)", kBlobs, ""},
    {"orvaleBLOBS_ScaleLayer3", S, "orvaleBLOBS", "scales the metaballs, third curve (layer)", kBlobs, ""},
    {"ROTOALPHA_Scene1", S, "ROTOALPHA", "two rotozoomed planes mixed through the alpha picture", kRoto, ""},
    {"ROTOALPHA_Flares1", S, "ROTOALPHA", "the flare ring crossing the view (layer)", kRoto, ""},
    {"ROTOALPHA_Flares2", S, "ROTOALPHA", "the flare ring around the centre (layer)", kRoto, ""},
    {"ROTOALPHA_Flares3", S, "ROTOALPHA", "eight flares around the centre (layer)", kRoto, ""},
    {"ROTOALPHA_Layer1", S, "ROTOALPHA", "swells the flares (layer under the flares)", kRoto, ""},
    {"ROTOALPHA_Layer2", S, "ROTOALPHA", "changes the number of flares (layer under the flares)", kRoto, ""},
    {"ROTOALPHA_Sols", S, "ROTOALPHA", "two columns of sun sprites (layer)", kRoto, ""},
    {"ROTOALPHA_SolsGrow", S, "ROTOALPHA", "grows the suns (layer under ROTOALPHA_Sols)", kRoto, ""},
    {"ELITE_Scene1", S, "ELITE", "the second elite picture", kElite, ""},
    {"ELITE_Scene2", S, "ELITE", "the first elite picture revealed from the top", kElite, ""},
    {"ELITE_Scene3", S, "ELITE", "the first elite picture", kElite, ""},
    {"TXT2_Caption1", S, "TXT2", "shaking caption 1 over noise", kTxt2, ""},
    {"TXT2_Caption2", S, "TXT2", "shaking caption 2 over noise", kTxt2, ""},
    {"TXT2_Caption3", S, "TXT2", "shaking caption 3 over noise", kTxt2, ""},
    {"TXT2_Caption4", S, "TXT2", "shaking caption 4 over noise", kTxt2, ""},
    {"TXT2_PRISM1", S, "TXT2", "the first prism picture shaking", kTxt2, ""},
    {"TXT2_PRISM2", S, "TXT2", "the second prism picture shaking", kTxt2, ""},
    {"TXT2_PRISM3", S, "TXT2", "the third prism picture shaking", kTxt2, ""},
    {"TXT2_TODO", S, "TXT2", "every caption at once", kTxt2, ""},
    {"BRUJA_IN", S, "BRUJA", "the witch picture coming out of a streak blur", kBruja, ""},
    {"BRUJA_PS", S, "BRUJA", "the witch with two helices of sprites", kBruja, ""},
    {"BRUJA_Action1", A, "BRUJA", "clears the whole view to black", kNoData, ""},
    {"BRUJA_Layer1", S, "BRUJA", "a glow that fades in and out (layer)", kNoData, ""},
    {"BRUJA_Layer2", S, "BRUJA", "the opposite glow (layer)", kNoData, ""},
    {"CELULA_Play", S, "CELULA", "the captured frame with a member's code picture walking over it", kCelula, kMember},
    {"CELULA_PlayMtx", S, "CELULA", "the captured frame under the matrix overlay", kCelula, "CELULA_ActionTessarin"},
    {"CELULA_PlayQuin", S, "CELULA", "the captured frame fading to the Quintaris face", kCelula, "CELULA_ActionQuintaris"},
    {"CELULA_ActionFex", A, "CELULA", "captures the view; Fex's code picture, mode 1", kCelula, ""},
    {"CELULA_ActionJorvane", A, "CELULA", "captures the view; Jorvane's code picture, mode 1", kCelula, ""},
    {"CELULA_ActionTobar", A, "CELULA", "captures the view; Tobar's code picture, mode 0", kCelula, ""},
    {"CELULA_ActionBrec", A, "CELULA", "captures the view; Brec-Tal's code picture, mode 1", kCelula, ""},
    {"CELULA_ActionMireo", A, "CELULA", "captures the view; Mireo's code picture, mode 0", kCelula, ""},
    {"CELULA_ActionQuintaris", A, "CELULA", "captures the view; the Quintaris face, mode 2", kCelula, ""},
    {"CELULA_ActionTessarin", A, "CELULA", "captures the view; matrix 1, mode 1", kCelula, ""},
    {"CELULA_RTZI", S, "CELULA", "the chosen chip glowing over the rotating texture", kCelula, kChip},
    {"CELULA_RTZI_Action1", A, "CELULA", "builds the glow sprite; chip 1", kCelula, ""},
    {"CELULA_RTZI_Action2", A, "CELULA", "chip 1 with its text", kCelula, ""},
    {"CELULA_RTZI_Action3", A, "CELULA", "chip 2", kCelula, ""},
    {"CELULA_RTZI_Action4", A, "CELULA", "chip 3", kCelula, ""},
    {"CELULA_RTZI_Action5", A, "CELULA", "chip 4", kCelula, ""},
    {"CELULA_RTZI_Action6", A, "CELULA", "chip 5", kCelula, ""},
    {"CELULA_RTZI_Action7", A, "CELULA", "chip 6", kCelula, ""},
    {"CREEDZ_Play", S, "CREEDZ", "the chosen credit picture flickering through noise", kCreedz, kCredit},
    {"CREEDZ_ActionFex", A, "CREEDZ", "chooses Fex's credit and clears the view", kCreedz, ""},
    {"CREEDZ_ActionJorvane", A, "CREEDZ", "chooses Jorvane's credit", kCreedz, ""},
    {"CREEDZ_ActionTobar", A, "CREEDZ", "chooses Tobar's credit", kCreedz, ""},
    {"CREEDZ_ActionBrec", A, "CREEDZ", "chooses Brec-Tal's credit", kCreedz, ""},
    {"CREEDZ_ActionMireo", A, "CREEDZ", "chooses Mireo's credit", kCreedz, ""},
    {"CREEDZ_ActionQuintaris", A, "CREEDZ", "chooses Quintaris's credit", kCreedz, ""},
    {"CREEDZ_ActionTessarin", A, "CREEDZ", "chooses the group's picture", kCreedz, ""},
    {"CREEDZ_ActionPrismar", A, "CREEDZ", "chooses the production's picture", kCreedz, ""},
    {"GREETZ_Play", S, "GREETZ", "the greetings drawn with the font over the texture", kGreetz, "GREETZ_Action1"},
    {"GREETZ_Action1", A, "GREETZ", "starts the greetings' clock", kGreetz, ""},
    {"VIDEOS_PELEA", S, "VIDEOS", "plays the fight clip", kVideos, ""},
    {"VIDEOS_PALO1", S, "VIDEOS", "plays the first stick clip", kVideos, ""},
    {"VIDEOS_PALO2", S, "VIDEOS", "plays the second stick clip", kVideos, ""},
    {"VIDEOS_ROTO1", S, "VIDEOS", "plays the first rotation clip", kVideos, ""},
    {"VIDEOS_ROTO2", S, "VIDEOS", "plays the second rotation clip", kVideos, ""},
    {"MIREO_Play", S, "MIREO", "the Bezier sheet, first motion", kMireo, ""},
    {"MIREO_Play2", S, "MIREO", "the Bezier sheet, second motion", kMireo, ""},
    {"MIREO_Play3", S, "MIREO", "the Bezier sheet, third motion", kMireo, ""},
    {"MIREO_Play4", S, "MIREO", "the Bezier sheet, fourth motion", kMireo, ""},
    {"MIREO_Layer1", S, "MIREO", "the negative colour layer (layer)", kNoData, ""},
    {"Cristall_Scene1", S, "Cristall", "frosted glass over each new clip frame (layer over a VIDEOS sequence)", "data\\roto1.gif", ""},
    {"ECPMC_Runeando1", S, "ECPMC", "animates and ray-casts scene 1", kEcpmc, "ECPMC_Prepare1"},
    {"ECPMC_Runeando2", S, "ECPMC", "animates and ray-casts scene 2", kEcpmc, "ECPMC_Prepare2"},
    {"ECPMC_Runeando4", S, "ECPMC", "animates and ray-casts scene 4, the tunnel", kEcpmc, "ECPMC_Prepare4"},
    {"ECPMC_Runeando5", S, "ECPMC", "animates and ray-casts scene 5", kEcpmc, "ECPMC_Prepare5"},
    {"ECPMC_Prepare1", A, "ECPMC", "builds raytraced scene 1", kEcpmc, ""},
    {"ECPMC_Prepare2", A, "ECPMC", "builds raytraced scene 2", kEcpmc, ""},
    {"ECPMC_Prepare4", A, "ECPMC", "builds raytraced scene 4", kEcpmc, ""},
    {"ECPMC_Prepare5", A, "ECPMC", "builds raytraced scene 5", kEcpmc, ""},
    {"ECPMC_VTo3", A, "ECPMC", "tunnel speed factor 3", kNoData, ""},
    {"ECPMC_VTo1", A, "ECPMC", "tunnel speed factor 1", kNoData, ""},
    {"ECPMC_Lit", A, "ECPMC", "the ray-cast scenes from now on lit, in the 200-row picture", kNoData, ""},
    {"ECPMC_Beat", A, "ECPMC", "a flash of the lit scenes' light", kNoData, ""},
    {"SPHERE_Scene1", S, "SPHERE", "the star sphere turning", kSphere, ""},
    {"SPHERE_Layer1", S, "SPHERE", "the stars' size, first curve (layer)", kNoData, ""},
    {"SPHERE_Layer2", S, "SPHERE", "the stars' size, second curve (layer)", kNoData, ""},
    {"SPHERE_Layer3", S, "SPHERE", "the stars' size, third curve (layer)", kNoData, ""},
    {"GBL_Marge", S, "GBL", "the black letterbox bars (rows 0..19 and 220..239)", kGbl, ""},
    {"ESTEL_Scene", S, "ESTEL", "a knot of sprites in grey", kEstel, ""},
    {"ESTEL_Scene1", S, "ESTEL", "flickering noise light over the view (layer)", kEstel, ""},
    {"ESTEL_Scene2", S, "ESTEL", "flickering noise light, as ESTEL_Scene1 (layer)", kEstel, ""},
    {"ESTEL_SceneRGB", S, "ESTEL", "the knot in colour on black", kEstel, ""},
    {"ESTEL_Scene1RGB", S, "ESTEL", "the coloured knot without clearing", kEstel, ""},
    {"ESTEL_Logo", S, "ESTEL", "the closing logo: shadow and light layers over the view", kEstel, ""},
    {"Particles_Scene", S, "Particles", "the particle cloud with its trail (layer)", kParticles, ""},
    {"Particles_OnOf", A, "Particles", "switches the particle simulation off or on", kNoData, ""},
    {"Particles_Zas", S, "Particles", "the particle cloud's zoom (layer)", kNoData, ""},
};
}  // namespace

// The row count is the size of the table divided by the size of one row, so added rows are counted
// without further edits; three rows would give three row sizes over one, thus 3. This works only
// while kCatalog is visible as an array: through a pointer, sizeof would give the pointer's size.
// The table and its texts have static storage, so pointers to them stay valid for the whole run.
void PARTS_UseCatalog() { GUIO_SetCatalog(kCatalog, (int)(sizeof kCatalog / sizeof kCatalog[0])); }
