export { localStore } from "../state/localStore";
