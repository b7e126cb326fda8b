// Typing a task: the entry syntax and the entry box that every task-making box uses.
export * from "./model/index.ts";
