import { startWindow } from "./entry";

void startWindow();
