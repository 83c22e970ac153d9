// @ts-check
// Opening the page: every part plugs in, then the sign-in starts. The tabs of
// champion select come in the order their parts are wired here.
import { Alerts } from './alerts.js';
import { Announce } from './announce.js';
import { AutoAccept } from './auto_accept.js';
import { ChampSearch } from './champ_search.js';
import { ChampSelect } from './champselect.js';
import { Connection } from './connection.js';
import { Countdown } from './countdown.js';
import { Favourites } from './favourites.js';
import { FeedbackLink } from './feedback_link.js';
import { Frame } from './frame.js';
import { Notice } from './notice.js';
import { Offers } from './offers.js';
import { PlanEditor } from './plan.js';
import { PlanReasons } from './plan_reasons.js';
import { Runes } from './runes.js';
import { Screens } from './screens.js';
import { SignIn } from './signin.js';
import { Skins } from './skins.js';
import { Spells } from './spells.js';
import { TurnWait } from './turn_wait.js';
import { UpdateBanner } from './update_banner.js';

Notice.wire();
Screens.wire();
Announce.wire();
Frame.wire();
AutoAccept.wire();
UpdateBanner.wire();
FeedbackLink.wire();
SignIn.wire();
ChampSelect.wire();
ChampSearch.wire();
Favourites.wire();
PlanEditor.wire();
PlanReasons.wire();
TurnWait.wire();
Connection.wire();
Offers.wire();
Spells.wire();
Runes.wire();
Skins.wire();
Alerts.wire();
Countdown.run();
SignIn.open();
